// Resident memory of this process running the program's screen with 500 or
// 2,000 cars, each receiving 10 motion samples a second through the
// dispatcher, after 60 and 300 seconds of 30 fps game time (stepped as fast
// as the frames run, not in real time). Drawn (`draw:1`): at 1920 x 1080
// with the program's drawing settings, one frame in 30 drawn (the GL
// buffers, glyph atlas and text meshes are what drawing adds; drawing every
// frame would take hours at 2,000 cars). Run on its own: the peak counts the
// whole process. "VmRSS_60s_MB" and "VmRSS_end_MB" (300 s) should be equal (flat).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchGround.h"

namespace {

void BM_ResidentMemory(benchmark::State& state) {
    const int devices = static_cast<int>(state.range(0));
    const bool draw = state.range(1) != 0;
    const double before = bench::StatusMb("VmRSS");
    for (auto _ : state) {
        bench::Screen screen(devices, {.draw = draw});
        if (!screen.ok()) {
            state.SkipWithError(screen.error().c_str());
            return;
        }
        state.counters["VmRSS_start_MB"] = bench::StatusMb("VmRSS");
        constexpr int kRounds = 10;
        const auto frames = screen.Frames(kRounds);
        // BENCH_MEMORY_SECONDS shortens (or lengthens) the run; 300 by default.
        const char* env = std::getenv("BENCH_MEMORY_SECONDS");
        const int seconds = env ? std::max(1, std::atoi(env)) : 300;
        for (int frame = 0; frame < seconds * 30; ++frame) {
            const int round = (frame / 3) % kRounds;
            for (int d = frame % 3; d < devices; d += 3) MessageFactory::OnMessage(frames[round][d]);
            const bool drawn = draw && frame % 30 == 0;
            if (screen.output) screen.output->device().SetSubmitDraws(drawn);
            screen.loop.Step(bench::Screen::kFrame);
            if (frame + 1 == 60 * 30) state.counters["VmRSS_60s_MB"] = bench::StatusMb("VmRSS");
        }
        if (!screen.AllPlaced()) state.SkipWithError("the samples did not reach the cars");
        state.counters["VmRSS_end_MB"] = bench::StatusMb("VmRSS");
        state.counters["seconds"] = seconds;
        state.counters["VmHWM_MB"] = bench::StatusMb("VmHWM");
        state.counters["VmRSS_before_MB"] = before;
    }
    state.counters["cars"] = devices;
}
BENCHMARK(BM_ResidentMemory)
    ->ArgNames({"cars", "draw"})
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Args({500, 1})
    ->Args({2000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

GS_BENCHMARK_MAIN()
