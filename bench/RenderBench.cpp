// One frame of a demo-like training ground on the software renderer
// (llvmpipe, 1920 x 1080): the ground plane, the course pieces and their
// painted lines, and 100 or 500 cars of a body and four wheels each, seen by
// the map's perspective camera from above. Reported: the whole frame up to
// glFinish, and how much of it is the main thread's own work (walking the
// scene, sorting, building vertices, issuing GL calls) rather than waiting
// for the rasteriser in glFinish. On llvmpipe most of main_ms is the
// driver's own front end (vertex shading, binning) on this thread;
// BM_WalkGround times our part alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include <epoxy/gl.h>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/gl/EglSurfacelessContext.h"
#include "engine/gl/GlDevice.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vector3;

std::shared_ptr<engine::Mesh> Box() {
    auto m = std::make_shared<engine::Mesh>();
    m->SetVertices({{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                    {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}});
    m->SetTriangles({0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                     3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5});
    return m;
}

std::shared_ptr<engine::Material> Lit(const Color& c) {
    auto m = std::make_shared<engine::Material>(engine::Shader::Find("Standard"));
    m->SetColor(c);
    return m;
}

void AddBox(engine::Transform* parent, const std::shared_ptr<engine::Mesh>& mesh,
            const std::shared_ptr<engine::Material>& mat, const Vector3& at, const Vector3& scale) {
    SceneObject* o = SceneObject::Create("box", parent);
    o->GetTransform()->SetLocalPosition(at);
    o->GetTransform()->SetLocalScale(scale);
    o->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
    o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(mat);
}

struct DemoGround {
    engine::Loop loop{std::make_unique<engine::ManualClock>()};
    std::unique_ptr<engine::gl::EglSurfacelessContext> context;
    std::unique_ptr<engine::gl::GlDevice> device;
    std::unique_ptr<engine::gl::SceneRenderer> renderer;
    std::string error;

    explicit DemoGround(int cars, int samples = 0) {
        engine::Log::SetStderr(false);
        engine::Screen::SetResolution(1920, 1080);
        context = engine::gl::EglSurfacelessContext::Create(1920, 1080, &error, samples);
        if (!context) return;
        device = std::make_unique<engine::gl::GlDevice>(*context);
        renderer = std::make_unique<engine::gl::SceneRenderer>(*device);

        auto box = Box();
        AddBox(nullptr, box, Lit({0.35f, 0.42f, 0.33f}), {0, -0.05f, 0}, {200, 0.1f, 200});
        auto course = Lit({0.85f, 0.85f, 0.8f});
        for (int i = 0; i < 12; ++i)
            AddBox(nullptr, box, course, {-60.0f + 11.0f * i, 0.05f, (i % 2 ? 30.0f : -30.0f)}, {8, 0.1f, 16});
        auto white = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Color"));
        white->SetColor(Color::white);
        for (int i = 0; i < 40; ++i) {
            auto* line = SceneObject::Create("line")->AddComponent<engine::LineRenderer>();
            line->startWidth = line->endWidth = 0.1f;
            line->SetSharedMaterial(white);
            const float z = -45.0f + 2.3f * i;
            line->SetPositions({{-70, 0.11f, z}, {-20, 0.11f, z}, {20, 0.11f, z + 3}, {70, 0.11f, z}});
        }
        auto body = Lit({0.9f, 0.9f, 0.92f});
        auto wheel = Lit({0.1f, 0.1f, 0.1f});
        for (int c = 0; c < cars; ++c) {
            SceneObject* car = SceneObject::Create("car" + std::to_string(c));
            const float x = -80.0f + 160.0f * static_cast<float>((c * 37) % 101) / 100.0f;
            const float z = -80.0f + 160.0f * static_cast<float>((c * 53) % 97) / 96.0f;
            car->GetTransform()->SetPosition({x, 0.75f, z});
            car->GetTransform()->SetRotation(engine::Quaternion::Euler({0, 7.0f * c, 0}));
            engine::Transform* t = car->GetTransform();
            AddBox(t, box, body, {0, 0, 0}, {1.8f, 1.2f, 4.4f});
            for (float wx : {-0.85f, 0.85f})
                for (float wz : {-1.35f, 1.35f}) AddBox(t, box, wheel, {wx, -0.4f, wz}, {0.25f, 0.65f, 0.65f});
        }
        SceneObject* camObj = SceneObject::Create("Main Camera");
        camObj->GetTransform()->SetPosition({0, 120, -110});
        camObj->GetTransform()->LookAt(Vector3(0, 0, 0));
        auto* cam = camObj->AddComponent<engine::Camera>();
        cam->fieldOfView = 50;
        cam->farClipPlane = 2000;
        cam->clearFlags = engine::CameraClearFlags::SolidColor;
        loop.Step(1.0f / 30);
    }
    ~DemoGround() {
        renderer.reset();
        device.reset();
        context.reset();
        engine::Screen::Reset();
    }
};

// Arguments: cars, multisampling (0 or 4 samples a pixel).
void BM_DrawGround(benchmark::State& state) {
    DemoGround ground(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!ground.context) {
        state.SkipWithError(("no EGL: " + ground.error).c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    double ownSeconds = 0, finishSeconds = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        ground.renderer->Render();
        const auto b = Clock::now();
        glFinish();
        const auto c = Clock::now();
        ownSeconds += std::chrono::duration<double>(b - a).count();
        finishSeconds += std::chrono::duration<double>(c - b).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = (ownSeconds + finishSeconds) / n * 1e3;
    state.counters["main_ms"] = ownSeconds / n * 1e3;
    state.counters["finish_ms"] = finishSeconds / n * 1e3;
    state.counters["main_share"] = ownSeconds / (ownSeconds + finishSeconds);
    state.counters["renderers"] = ground.renderer->lastFrame().drawn;
    state.counters["draw_calls"] = ground.renderer->lastFrame().batches;
}

BENCHMARK(BM_DrawGround)
    ->Args({100, 0})
    ->Args({500, 0})
    ->Args({100, 4})
    ->Args({500, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The scene walk alone (culling, sorting, batching, vertex building) with
// nothing sent to GL: the part of main_ms that is our code, not the driver's.
void BM_WalkGround(benchmark::State& state) {
    DemoGround ground(static_cast<int>(state.range(0)));
    if (!ground.context) {
        state.SkipWithError(("no EGL: " + ground.error).c_str());
        return;
    }
    ground.device->SetSubmitDraws(false);
    for (auto _ : state) ground.renderer->Render();
    state.counters["draw_calls"] = ground.device->stats().drawCalls / static_cast<double>(state.iterations() + 1);
}

BENCHMARK(BM_WalkGround)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
