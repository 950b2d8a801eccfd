// Main-thread time of one 30 fps frame of the program's screen (the screen
// assembly, the sample school's ground, the packaged car template) with 100
// to 2,000 cars, each car receiving 10 motion samples a second, not drawing:
// a third of the cars get a sample queued every frame (as the socket's I/O
// thread queues them, outside the timing), then the frame runs: the
// dispatcher drains the queue through the event bus into the cars, every car
// steps, the tweens, the UI hooks and every other component of the scene run.
// Reported per frame: wall time (the benchmark's time), the main thread's CPU
// time ("cpu_ms"), and the time per car ("us_per_car").
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchGround.h"
#include "bench/SampleFeed.h"
#include "bench/ThreadCpu.h"

namespace {

constexpr int kRounds = 10;

void BM_FrameTime(benchmark::State& state) {
    const int devices = static_cast<int>(state.range(0));
    bench::Screen screen(devices);
    if (!screen.ok()) {
        state.SkipWithError(screen.error().c_str());
        return;
    }
    bench::SampleFeed feed{screen.Frames(kRounds), devices};
    std::int64_t samples = 0;
    auto queueFrame = [&] { samples += feed.Queue(); };
    // A few seconds first, so every car is placed and tweening.
    for (int i = 0; i < 90; ++i) {
        queueFrame();
        screen.loop.Step(bench::Screen::kFrame);
    }
    samples = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        queueFrame();
        state.ResumeTiming();
        const double before = bench::ThreadCpuSeconds();
        screen.loop.Step(bench::Screen::kFrame);
        cpu += bench::ThreadCpuSeconds() - before;
    }
    if (!screen.AllPlaced()) state.SkipWithError("the samples did not reach the cars");
    const double n = double(state.iterations());
    state.counters["samples/frame"] = double(samples) / n;
    state.counters["cpu_ms"] = cpu / n * 1e3;
    state.counters["us_per_car"] = cpu / n * 1e6 / devices;
    state.counters["cars"] = devices;
}
BENCHMARK(BM_FrameTime)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

GS_BENCHMARK_MAIN()
