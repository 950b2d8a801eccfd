// Motion samples per second on one core through the real path into the
// program's cars (the packaged car template the map joins from the roster):
// frame bytes -> envelope -> sample -> event bus -> the live car, which
// queues it and on its step reads pos, rot and info (and signal on the area
// pick, every 51st sample), turns its wheels and starts its tweens. Advancing
// the tweens and the rest of the frame is frame work (bench_FrameBench),
// left out of the timing. Also the texts' reads alone, against the general
// JSON reader.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "livemap/MotionSampleText.h"
#include "bench/BenchMain.h"
#include "bench/BenchGround.h"
#include "foundation/JsonHelper.h"

namespace {

using bench::MakeSample;

void BM_CarSamplePath(benchmark::State& state) {
    const int devices = static_cast<int>(state.range(0));
    bench::Screen screen(devices);
    if (!screen.ok()) {
        state.SkipWithError(screen.error().c_str());
        return;
    }
    constexpr int kRounds = 8;
    std::vector<std::string> frames;
    for (const auto& round : screen.Frames(kRounds))
        for (const auto& f : round) frames.push_back(f);
    std::size_t next = 0;
    using Clock = std::chrono::steady_clock;
    Clock::duration dispatch{}, step{};
    for (auto _ : state) {
        // One sample for every car, then every car's step.
        const auto t0 = Clock::now();
        for (int d = 0; d < devices; ++d) MessageFactory::OnMessage2(frames[next++ % frames.size()]);
        const auto t1 = Clock::now();
        for (CarController* car : screen.cars) car->DoUpdateCar();
        const auto t2 = Clock::now();
        dispatch += t1 - t0;
        step += t2 - t1;
        state.PauseTiming();
        screen.loop.Step(bench::Screen::kFrame);   // the tweens move; no sample is left queued
        state.ResumeTiming();
    }
    for (int i = 0; i < 12; ++i) screen.loop.Step(bench::Screen::kFrame);   // the last tweens end
    if (!screen.AllPlaced()) state.SkipWithError("the samples did not reach the cars");
    const double samples = double(state.iterations()) * devices;
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    state.counters["samples/s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
    // Where a sample's time goes: frame to the car's queue, and the car's step.
    auto perSample = [&](Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count() / samples; };
    state.counters["dispatch_ns"] = perSample(dispatch);
    state.counters["step_ns"] = perSample(step);
}
BENCHMARK(BM_CarSamplePath)->ArgName("devices")->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SampleTextReads(benchmark::State& state) {
    const RobotMotionTrailResult s = MakeSample(7, 3);
    for (auto _ : state) {
        engine::Vector3 p;
        engine::Quaternion q;
        RobotCarStateModel m;
        double lat = 0, lon = 0;
        benchmark::DoNotOptimize(MotionSampleText::ReadPos(s.pos(), p));
        benchmark::DoNotOptimize(MotionSampleText::ReadRot(s.rot(), q));
        benchmark::DoNotOptimize(MotionSampleText::ReadInfo(s.info(), m));
        benchmark::DoNotOptimize(MotionSampleText::ReadLatLon(s.signal(), lat, lon));
    }
    state.counters["samples/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SampleTextReads);

// The same texts through the general (nlohmann) reader, for comparison.
void BM_SampleTextReadsGeneral(benchmark::State& state) {
    const RobotMotionTrailResult s = MakeSample(7, 3);
    for (auto _ : state) {
        auto p = JsonHelper::ToObject<engine::Vector3>(std::optional<std::string_view>(s.pos()));
        auto q = JsonHelper::ToObject<engine::Quaternion>(std::optional<std::string_view>(s.rot()));
        auto m = JsonHelper::ToObject<RobotCarStateModel>(std::optional<std::string_view>(s.info()));
        auto j = JsonHelper::ToJObject(s.signal());
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(q);
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(j);
    }
    state.counters["samples/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SampleTextReadsGeneral);

}  // namespace

GS_BENCHMARK_MAIN()
