// The UI overlay's part of a drawn frame of the program's screen (the screen
// assembly, the sample school's ground, the packaged car template with its
// plate and card canvases) at 1920 x 1080 on the software renderer, with N
// cars each receiving 10 samples a second. The loop's frame (and the scene
// it draws) runs outside the timing; the timed part is one UI pass of its own.
//   BM_UiWork/N   our own UI work (walk, vertices, text, batching) with nothing
//                 sent to GL: `cpu_ms`.
//   BM_UiDraw/N   the same pass drawn up to glFinish: `frame_ms`, `main_cpu_ms`
//                 (ours and the driver's front end), and per pass the UI's
//                 `draw_calls`, `triangles`, `uploads` (texture uploads),
//                 `graphics` and `glyphs`.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "bench/BenchMain.h"
#include "bench/BenchGround.h"
#include "bench/SampleFeed.h"
#include "bench/ThreadCpu.h"
#include "engine/gl/ui/UiRenderer.h"

namespace {

constexpr int kRounds = 10;

void Run(benchmark::State& state, bool submit) {
    const int devices = static_cast<int>(state.range(0));
    bench::Screen screen(devices, {.draw = true});
    if (!screen.ok()) {
        state.SkipWithError(("no screen: " + screen.error()).c_str());
        return;
    }
    bench::SampleFeed feed{screen.Frames(kRounds), devices};
    for (int i = 0; i < 30; ++i) {
        feed.Queue();
        screen.loop.Step(bench::Screen::kFrame);
    }
    engine::gl::GlDevice& device = screen.output->device();
    engine::gl::UiRenderer ui;
    using Clock = std::chrono::steady_clock;
    double wall = 0, cpu = 0;
    engine::gl::DeviceStats sum;
    engine::gl::UiStats uiStats;
    for (auto _ : state) {
        state.PauseTiming();
        feed.Queue();
        device.SetSubmitDraws(false);
        screen.loop.Step(bench::Screen::kFrame);  // the frame and its scene, outside the timing
        device.SetSubmitDraws(submit);
        device.BindTarget(nullptr);
        glFinish();
        const engine::gl::DeviceStats before = device.stats();
        state.ResumeTiming();
        const auto a = Clock::now();
        const double c0 = bench::ThreadCpuSeconds();
        ui.Draw(device);
        if (submit) glFinish();
        cpu += bench::ThreadCpuSeconds() - c0;
        wall += std::chrono::duration<double>(Clock::now() - a).count();
        state.PauseTiming();
        const engine::gl::DeviceStats& after = device.stats();
        sum.drawCalls += after.drawCalls - before.drawCalls;
        sum.triangles += after.triangles - before.triangles;
        sum.textureUploads += after.textureUploads - before.textureUploads;
        uiStats = ui.stats();
        state.ResumeTiming();
    }
    device.SetSubmitDraws(true);
    const double n = static_cast<double>(state.iterations());
    if (submit) state.counters["frame_ms"] = wall / n * 1e3;
    state.counters[submit ? "main_cpu_ms" : "cpu_ms"] = cpu / n * 1e3;
    state.counters["draw_calls"] = sum.drawCalls / n;
    state.counters["triangles"] = sum.triangles / n;
    state.counters["uploads"] = sum.textureUploads / n;
    state.counters["graphics"] = uiStats.graphics;
    state.counters["glyphs"] = uiStats.glyphs;
}

void BM_UiWork(benchmark::State& state) { Run(state, false); }
void BM_UiDraw(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_UiWork)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UiDraw)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

GS_BENCHMARK_MAIN()
