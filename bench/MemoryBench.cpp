// Resident memory of this process running the program's screen with 500 or
// 2,000 cars, each receiving 10 motion samples a second through the
// dispatcher, after 60 and 300 seconds of 30 fps game time (stepped as fast
// as the frames run, not in real time). Drawn (`draw:1`): at 1920 x 1080
// with the program's drawing settings, one frame in 30 drawn (the GL
// buffers, glyph atlas and text meshes are what drawing adds; drawing every
// frame would take hours at 2,000 cars). Run on its own: the peak counts the
// whole process. "VmRSS_60s_MB" and "VmRSS_end_MB" (300 s) should be equal (flat).
// `msaa:S` is the multisampling of the drawn screen (4: the program's default).
// Where the memory is at the end: "RssAnon_MB" (heap and other private
// memory) against "RssFile_MB" (pages of the program and its libraries, the
// driver's among them); "heap_used_MB" what malloc has handed out,
// "heap_kept_MB" what it holds free (the program's HeapTrim gives its
// pages back to the system now and then, so it is not all resident).
#include <epoxy/gl.h>
#include <malloc.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchGround.h"
#include "engine/gl/EglSurfacelessContext.h"
#include "engine/gl/GlDevice.h"

namespace {

void HeapCounters(benchmark::State& state) {
    const struct mallinfo2 heap = mallinfo2();
    state.counters["heap_used_MB"] = static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    state.counters["heap_kept_MB"] = static_cast<double>(heap.fordblks) / (1024.0 * 1024.0);
    state.counters["RssAnon_MB"] = bench::StatusMb("RssAnon");
    state.counters["RssFile_MB"] = bench::StatusMb("RssFile");
}

void BM_ResidentMemory(benchmark::State& state) {
    const int devices = static_cast<int>(state.range(0));
    const bool draw = state.range(1) != 0;
    const int samples = static_cast<int>(state.range(2));
    const double before = bench::StatusMb("VmRSS");
    for (auto _ : state) {
        bench::Screen screen(devices, {.draw = draw, .samples = samples});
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
            if (screen.output) {
                screen.output->device().SetSubmitDraws(drawn);
                screen.output->device().ResetStats();
            }
            screen.loop.Step(bench::Screen::kFrame);
            if (drawn) {
                // What the driver bins for one drawn frame: every draw's state
                // and triangles stay held until the frame is rasterised.
                state.counters["draw_calls"] = screen.output->device().stats().drawCalls;
                state.counters["triangles"] = screen.output->device().stats().triangles;
            }
            if (frame + 1 == 60 * 30) state.counters["VmRSS_60s_MB"] = bench::StatusMb("VmRSS");
        }
        if (!screen.AllPlaced()) state.SkipWithError("the samples did not reach the cars");
        state.counters["VmRSS_end_MB"] = bench::StatusMb("VmRSS");
        state.counters["seconds"] = seconds;
        state.counters["VmHWM_MB"] = bench::StatusMb("VmHWM");
        HeapCounters(state);
        state.counters["VmRSS_before_MB"] = before;
    }
    state.counters["cars"] = devices;
}
BENCHMARK(BM_ResidentMemory)
    ->ArgNames({"cars", "draw", "msaa"})
    ->Args({500, 0, 0})
    ->Args({2000, 0, 0})
    ->Args({500, 1, 4})
    ->Args({500, 1, 0})
    ->Args({2000, 1, 4})
    ->Args({2000, 1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// What the software renderer holds while it draws one 1920 x 1080 frame of
// 3,000 small quads (44 x 20 pixels, 2 triangles each) sent as `draws` draws.
// `own:1`: each draw has its own model matrix and colour, as the UI and a
// renderer drawing object by object send them; `own:0`: every draw the same.
// "frame_peak_MB" is the peak resident memory during the frame above what the
// process held before it. A draw whose settings differ from the one before
// costs the driver a copy of its shading state until the frame is
// rasterised, whatever its size. One case a run: memory the allocator kept
// from an earlier case would hide this one's.
void BM_DriverFrameMemory(benchmark::State& state) {
    constexpr int kQuads = 3000;
    const int draws = static_cast<int>(state.range(0));
    const int samples = static_cast<int>(state.range(1));
    const bool own = state.range(2) != 0;
    std::string error;
    auto context = engine::gl::EglSurfacelessContext::Create(1920, 1080, &error, samples);
    if (!context) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::gl::GlDevice device(*context);
    if (!device.ok()) {
        state.SkipWithError("no GL device");
        return;
    }
    const int perDraw = std::max(1, kQuads / std::max(1, draws));
    std::vector<engine::gl::Vertex> vertices;
    std::vector<std::uint32_t> indices;
    for (int q = 0; q < perDraw; ++q) {
        // Within one draw the quads sit side by side; draws are moved by their matrix.
        const float x = float(q % 40) * 48.0f, y = float(q / 40 % 45) * 24.0f;
        const auto base = static_cast<std::uint32_t>(vertices.size());
        for (auto [dx, dy] : {std::pair{0.0f, 0.0f}, {44.0f, 0.0f}, {44.0f, 20.0f}, {0.0f, 20.0f}})
            vertices.push_back({{x + dx, y + dy, 0}, {0, 0, 1}, {0, 0}, engine::Color(1, 1, 1, 0.8f)});
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    }
    engine::gl::DrawParams params;
    params.program = engine::gl::Program::Ui;
    params.viewProjection = engine::gl::GlDevice::PixelProjection(1920, 1080);
    params.blend = true;
    params.depthTest = false;
    params.depthWrite = false;
    params.texture = device.WhiteTexture();
    auto frame = [&](int count) {
        device.BindTarget(nullptr);
        device.Clear(true, engine::Color(0.2f, 0.3f, 0.4f, 1), true);
        for (int d = 0; d < count; ++d) {
            if (own) {
                params.model = engine::Matrix4x4::Translate({float(d * 7 % 1900), float(d * 13 % 1060), 0});
                params.color = engine::Color(1, float(d % 255) / 255.0f, 1, 1);
            }
            device.DrawTriangles(vertices, indices, params);
        }
        context->Present();
        glFinish();  // the frame rasterised and let go before it is counted
    };
    frame(1);  // shaders compiled; the frame's own memory is still to come
    for (auto _ : state) {
        const double before = bench::StatusMb("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5";  // restarts VmHWM from the current RSS
        frame(draws);
        state.counters["frame_peak_MB"] = bench::StatusMb("VmHWM") - before;
    }
    state.counters["triangles"] = 2.0 * perDraw * draws;
}
BENCHMARK(BM_DriverFrameMemory)
    ->ArgNames({"draws", "msaa", "own"})
    ->Args({1, 4, 1})
    ->Args({100, 4, 1})
    ->Args({1500, 4, 1})
    ->Args({1500, 4, 0})
    ->Args({1500, 0, 1})
    ->Args({3000, 4, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

GS_BENCHMARK_MAIN()
