// The engine's own frame cost with the packaged car template (assets/school/
// car/Car.prefab.json: five meshes, a plate canvas and a card canvas of
// texts, images and buttons per car), every car moved each frame as its
// tweens would. No samples and no app code besides the template's Look2:
// what the loop phases, the UI frame hooks and the renderers cost per car.
//   BM_TemplateFrame/N   Loop::Step with N cars, not drawing
//   BM_TemplateDraw/N/S  Loop::Step and one drawn 1920 x 1080 frame on the
//                        software renderer (S samples a pixel), cubes for the
//                        car meshes; walk_ms is our scene and UI work alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <nlohmann/json.hpp>

#include "bench/BenchMain.h"
#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/gl/EglSurfacelessContext.h"
#include "engine/gl/GlDevice.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/gl/ui/UiRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponentTypes.h"
#include "livemap/RobotGenerateMap.h"

namespace {

constexpr float kDt = 1.0f / 30.0f;

// The scene both benchmarks run on. The constructor builds it completely or stops early with a
// message in error, so callers check that before the first Frame(). The drawing members stay null
// when draw is false.
struct TemplateGround {
    // Declared first, so the loop exists before the constructor body creates scene objects and is
    // destroyed after the other members.
    engine::Loop loop{std::make_unique<engine::ManualClock>()};
    // Plain pointers used to move the cars; nothing here deletes through them.
    std::vector<engine::SceneObject*> cars;
    std::unique_ptr<engine::gl::EglSurfacelessContext> context;
    std::unique_ptr<engine::gl::GlDevice> device;
    std::unique_ptr<engine::gl::SceneRenderer> renderer;
    std::string error;

    TemplateGround(int count, bool draw, int samples) {
        engine::Log::SetStderr(false);
        // Component types are registered before Prefab::Build runs, so the ones the template uses
        // are known by then.
        engine::RegisterRenderComponents();
        engine::ui::RegisterComponentTypes();
        Robot::RobotGenerateMap::RegisterComponentTypes();
        engine::Screen::SetResolution(1920, 1080);
        if (draw) {
            // A failed context leaves its reason in error, with no device, renderer or cars built.
            context = engine::gl::EglSurfacelessContext::Create(1920, 1080, &error, samples);
            if (!context) return;
            device = std::make_unique<engine::gl::GlDevice>(*context);
            renderer = std::make_unique<engine::gl::SceneRenderer>(*device);
            // Adds the UI to the scene renderer, so one Render() call covers both the scene and
            // the overlay.
            engine::gl::UiRenderer::Install(*renderer);
        }
        std::ifstream in(std::string(GS_SOURCE_DIR) + "/assets/school/car/Car.prefab.json");
        // With exceptions turned off, a missing or malformed file gives a discarded JSON value
        // here instead of a throw.
        const nlohmann::json car = nlohmann::json::parse(in, nullptr, false);
        std::string meshError;
        // A unit cube of 8 vertices and 12 triangles. All mesh filters of all cars share this one
        // mesh, and their renderers share the one material below.
        auto cube = engine::Mesh::FromJson(nlohmann::json::parse(R"({"vertices":[[-0.5,-0.5,-0.5],[0.5,-0.5,-0.5],
            [0.5,0.5,-0.5],[-0.5,0.5,-0.5],[-0.5,-0.5,0.5],[0.5,-0.5,0.5],[0.5,0.5,0.5],[-0.5,0.5,0.5]],
            "triangles":[0,2,1,0,3,2,4,5,6,4,6,7,0,1,5,0,5,4,3,7,6,3,6,2,0,4,7,0,7,3,1,2,6,1,6,5]})"),
                                           meshError);
        auto material = std::make_shared<engine::Material>(engine::Shader::Register("Standard"));
        engine::SceneObject* camObj = engine::SceneObject::Create("Main Camera");
        camObj->SetTag("MainCamera");
        camObj->GetTransform()->SetPosition({100, 150, -60});
        // Looks down at the middle of the largest grid: 2,000 cars span x from 0 to 196 and z from
        // 0 to 234, and the camera aims at x 100, z 120.
        camObj->GetTransform()->LookAt(engine::Vector3(100, 0, 120));
        camObj->AddComponent<engine::Camera>()->farClipPlane = 2000;
        for (int i = 0; i < count; ++i) {
            engine::SceneObject* c = engine::Prefab::Build(car);
            if (!c) {
                error = "the car template did not build";
                return;
            }
            // Rows of 50 cars, 4 units apart in x, with 6 units between rows in z. Car 123 is
            // column 23 of row 2 and stands at (92, 0, 12).
            c->GetTransform()->SetPosition({static_cast<float>(i % 50) * 4, 0, static_cast<float>(i / 50) * 6});
            for (auto* f : c->GetComponentsInChildren<engine::MeshFilter>(true)) f->SetSharedMesh(cube);
            for (auto* r : c->GetComponentsInChildren<engine::MeshRenderer>(true)) r->SetSharedMaterial(material);
            cars.push_back(c);
        }
        // Runs the first frames here, so one-time start-up work in the loop stays out of the
        // timing.
        for (int i = 0; i < 3; ++i) Frame();
    }
    // Torn down in reverse order of creation: the renderer was built on the device and the device
    // on the context, so neither may lose what it refers to. Resetting a null pointer does
    // nothing, so this also serves the undrawn and failed cases. The screen reset keeps this run's
    // resolution from reaching the next one.
    ~TemplateGround() {
        renderer.reset();
        device.reset();
        context.reset();
        engine::Screen::Reset();
    }
    // Moves every car before stepping, so no transform is unchanged from the previous frame and
    // the step sees the new positions.
    void Frame() {
        for (engine::SceneObject* c : cars) c->GetTransform()->Translate({0.01f, 0, 0});
        loop.Step(kDt);
    }
};

void BM_TemplateFrame(benchmark::State& state) {
    TemplateGround ground(static_cast<int>(state.range(0)), false, 0);
    if (!ground.error.empty()) {
        state.SkipWithError(ground.error.c_str());
        return;
    }
    for (auto _ : state) ground.Frame();
    state.counters["components"] = ground.loop.ComponentCount();
}

BENCHMARK(BM_TemplateFrame)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Arguments: cars, samples a pixel (0 or 4).
void BM_TemplateDraw(benchmark::State& state) {
    TemplateGround ground(static_cast<int>(state.range(0)), true, static_cast<int>(state.range(1)));
    // Testing the context first matters because the code below uses the renderer and device
    // without checking them.
    if (!ground.context || !ground.error.empty()) {
        state.SkipWithError(("no EGL or no template: " + ground.error).c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    // Running totals of three adjoining spans of a frame: a to b the step, b to c the render call,
    // c to d the wait for the rasteriser. Each is divided by the iteration count below.
    double stepSeconds = 0, renderSeconds = 0, finishSeconds = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        ground.Frame();
        const auto b = Clock::now();
        ground.renderer->Render();
        const auto c = Clock::now();
        // Waits for the software renderer, so its unfinished work is counted in this frame and
        // does not slow the next frame's step.
        glFinish();
        const auto d = Clock::now();
        stepSeconds += std::chrono::duration<double>(b - a).count();
        renderSeconds += std::chrono::duration<double>(c - b).count();
        finishSeconds += std::chrono::duration<double>(d - c).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["step_ms"] = stepSeconds / n * 1e3;
    state.counters["render_ms"] = renderSeconds / n * 1e3;
    state.counters["finish_ms"] = finishSeconds / n * 1e3;
    // Taken from the last frame alone, not averaged, and read before submission is switched off.
    state.counters["drawn"] = ground.renderer->lastFrame().drawn;
    // Our part of the render alone: the same walk with nothing sent to GL.
    ground.device->SetSubmitDraws(false);
    const auto a = Clock::now();
    constexpr int kWalks = 10;
    // No Frame() runs in between, so all ten walks see the same scene; 50 ms in total would be
    // reported as 5.
    for (int i = 0; i < kWalks; ++i) ground.renderer->Render();
    state.counters["walk_ms"] = std::chrono::duration<double>(Clock::now() - a).count() / kWalks * 1e3;
}

// Real time is used because the rasteriser works on threads of its own, which the main thread's
// CPU time would miss.
BENCHMARK(BM_TemplateDraw)
    ->Args({500, 0})
    ->Args({500, 4})
    ->Args({2000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

GS_BENCHMARK_MAIN()
