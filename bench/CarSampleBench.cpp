// Motion samples per second on one core, end to end: frame bytes -> envelope
// -> sample -> event bus -> the live car, which queues it and on its step
// reads pos, rot and info (and signal on the area pick, every 51st sample)
// and starts its tweens (and, on template cars, turns the wheels). Advancing
// the tweens is frame work, left out of the timing. Also the texts' reads
// alone, against the general JSON reader.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "livemap/MotionSampleText.h"
#include "bench/BenchMain.h"
#include "bench/BenchGround.h"
#include "foundation/JsonHelper.h"

namespace {

using bench::Ground;
using bench::MakeSample;

// range(1): cars with the car template's objects (wheels turned per sample,
// card and plates) rather than bare roots.
void BM_CarSamplePath(benchmark::State& state) {
    const int devices = static_cast<int>(state.range(0));
    Ground ground(devices, state.range(1) != 0);
    constexpr int kRounds = 8;
    std::vector<std::string> frames;
    for (int round = 0; round < kRounds; ++round)
        for (int d = 0; d < devices; ++d)
            frames.push_back(bench::MakeFrame(d, round));
    std::size_t next = 0;
    for (auto _ : state) {
        // One sample for every car, then every car's step.
        for (int d = 0; d < devices; ++d) MessageFactory::OnMessage2(frames[next++ % frames.size()]);
        for (CarController* car : ground.cars) car->DoUpdateCar();
        state.PauseTiming();
        ground.loop.Step(1.0f / 30);   // the tweens move; no sample is left queued
        state.ResumeTiming();
    }
    for (int i = 0; i < 12; ++i) ground.loop.Step(1.0f / 30);   // the last tweens end
    if (!ground.AllPlaced()) state.SkipWithError("the samples did not reach the cars");
    const double samples = double(state.iterations()) * devices;
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    state.counters["samples/s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CarSamplePath)
    ->ArgNames({"devices", "template"})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond);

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
