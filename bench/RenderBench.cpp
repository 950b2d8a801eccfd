// One drawn frame of the program's screen (the screen assembly, the sample
// school's generated ground, the packaged car template with its cards) at
// 1920 x 1080 on the software renderer (Mesa llvmpipe, headless EGL), with
// 500 or 2,000 cars each receiving 10 samples a second, drawn with the
// program's drawing settings (no multisampling), and with 2x and 4x.
// Reported per frame: "frame_ms" the whole frame up to glFinish (the loop's
// frame, then the scene and UI drawn, then the rasteriser waited for),
// "main_cpu_ms" the main thread's CPU time (ours and the driver's front end
// on this thread), "raster_cpu_ms" the CPU time of llvmpipe's rasteriser
// threads (fragment work, summed over the threads), and BM_SceneWork: our own
// part of the drawing (culling, sorting, batching, UI vertices, text meshes)
// with nothing sent to GL.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "bench/BenchMain.h"
#include "bench/BenchGround.h"
#include "bench/SampleFeed.h"
#include "bench/ThreadCpu.h"

namespace {

constexpr int kRounds = 10;

// User and system time of this process' threads named "llvmpipe-N".
double RasterCpuSeconds() {
    double total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || name.rfind("llvmpipe", 0) != 0) continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
        // Fields after the name: state is field 3, utime 14, stime 15.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i >= 14) ticks += std::stod(field);
        total += ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return total;
}

// Arguments: cars, multisampling (samples a pixel; 0, none, is the program's default).
void BM_DrawFrame(benchmark::State& state) {
    const int devices = static_cast<int>(state.range(0));
    bench::Screen screen(devices, {.draw = true, .samples = static_cast<int>(state.range(1))});
    if (!screen.ok()) {
        state.SkipWithError(("no screen: " + screen.error()).c_str());
        return;
    }
    bench::SampleFeed feed{screen.Frames(kRounds), devices};
    for (int i = 0; i < 30; ++i) {
        feed.Queue();
        screen.loop.Step(bench::Screen::kFrame);
    }
    using Clock = std::chrono::steady_clock;
    double wall = 0, cpu = 0;
    const double raster0 = RasterCpuSeconds();
    for (auto _ : state) {
        state.PauseTiming();
        feed.Queue();
        state.ResumeTiming();
        const auto a = Clock::now();
        const double c0 = bench::ThreadCpuSeconds();
        screen.loop.Step(bench::Screen::kFrame);
        glFinish();
        cpu += bench::ThreadCpuSeconds() - c0;
        wall += std::chrono::duration<double>(Clock::now() - a).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = wall / n * 1e3;
    state.counters["main_cpu_ms"] = cpu / n * 1e3;
    state.counters["raster_cpu_ms"] = (RasterCpuSeconds() - raster0) / n * 1e3;
    state.counters["renderers"] = screen.output->renderer().lastFrame().drawn;
    state.counters["draw_calls"] = screen.output->renderer().lastFrame().batches;
}
BENCHMARK(BM_DrawFrame)
    ->ArgNames({"cars", "msaa"})
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Args({500, 2})
    ->Args({2000, 2})
    ->Args({500, 4})
    ->Args({2000, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Our own part of a drawn frame: the scene renderer and the UI overlay run
// with nothing submitted to GL (the loop's frame itself is bench_FrameBench).
void BM_SceneWork(benchmark::State& state) {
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
    screen.output->device().SetSubmitDraws(false);
    for (auto _ : state) {
        state.PauseTiming();
        feed.Queue();
        screen.loop.Step(bench::Screen::kFrame);   // the frame's own work, outside the timing
        state.ResumeTiming();
        screen.output->renderer().Render();
    }
}
BENCHMARK(BM_SceneWork)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

GS_BENCHMARK_MAIN()
