// Main-thread time of one 30 fps frame on a ground of 100 and 500 cars, each
// car receiving 10 motion samples a second: a third of the cars get a sample
// queued every frame (as the socket's I/O thread would queue them, outside
// the timing), then the frame runs: the dispatcher drains the queue through
// the event bus into the cars, every car steps, the tweens move.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchGround.h"

namespace {

constexpr float kDt = 1.0f / 30;
constexpr int kRounds = 6;

void BM_FrameTime(benchmark::State& state) {
    const int devices = static_cast<int>(state.range(0));
    bench::Ground ground(devices, true);
    MessageFactory::Instance();   // drains the receive queue in its Update
    std::vector<std::vector<std::string>> frames(kRounds);
    for (int round = 0; round < kRounds; ++round)
        for (int d = 0; d < devices; ++d) frames[round].push_back(bench::MakeFrame(d, round));

    std::int64_t frame = 0, samples = 0;
    auto queueFrame = [&] {
        // Car d gets a sample on every third frame: 10 a second at 30 fps.
        const int round = static_cast<int>((frame / 3) % kRounds);
        for (int d = static_cast<int>(frame % 3); d < devices; d += 3) {
            MessageFactory::OnMessage(frames[round][d]);
            ++samples;
        }
        ++frame;
    };
    // A few seconds first, so every car is placed and tweening.
    for (int i = 0; i < 90; ++i) {
        queueFrame();
        ground.loop.Step(kDt);
    }
    samples = 0;
    for (auto _ : state) {
        state.PauseTiming();
        queueFrame();
        state.ResumeTiming();
        ground.loop.Step(kDt);
    }
    if (!ground.AllPlaced()) state.SkipWithError("the samples did not reach the cars");
    state.counters["samples/frame"] = benchmark::Counter(double(samples), benchmark::Counter::kAvgIterations);
    state.counters["cars"] = devices;
}
BENCHMARK(BM_FrameTime)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

GS_BENCHMARK_MAIN()
