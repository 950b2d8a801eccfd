#pragma once
// ScreenAssembly: the one way the screen is put together, by the program and by
// every in-process test and benchmark that stands for it. Build registers
// every component group, installs every process-wide hook and builds the map
// scene in the program's order; ResetSession puts every piece of session state
// back to a fresh start's.
//
//   engine::Loop loop;
//   groundscreen::MapScene scene = groundscreen::ScreenAssembly::Build(loop);
//   ...
//   groundscreen::ScreenAssembly::ResetSession();   // between runs in one process
#include <memory>
#include <string>

#include "app/scene/MapScene.h"
#include "engine/gl/FrameOutput.h"

namespace engine {
class Loop;
}

namespace groundscreen {

struct ScreenOptions {
    // Texts are measured with the font that draws them; off, the fixed metric
    // of the undrawn screen stays.
    bool drawing = false;
};

class ScreenAssembly {
public:
    // Every component group the scene, the packages and the prefabs use
    // (engine audio, physics, UI, rendering and vehicle; the map; the vehicle
    // simulation; the panels). Idempotent.
    static void RegisterComponents();

    // The log redaction filter first, then input on `loop`, the audio
    // fetcher, the HTTP-DNS lookup and the network log tracker, the heap
    // trim on `loop`, and the registered components. Call once per loop.
    static void Install(engine::Loop& loop, const ScreenOptions& options = {});

    // Install, then the map scene in the current loop (the host receiver
    // before the map manager).
    static MapScene Build(engine::Loop& loop, const ScreenOptions& options = {});

    // The screen drawn off-screen at Screen's size with the program's
    // drawing settings (`options.samples`: no multisampling unless set), the
    // UI drawn over the scene. Null (with `error`) when EGL can't start.
    static std::unique_ptr<engine::gl::FrameOutput> DrawHeadless(engine::Loop& loop,
                                                                 engine::gl::FrameOutputOptions options,
                                                                 std::string* error = nullptr);

    // Coach, school, roster, site data, view, the host's receivers, the
    // loading hook, queued input: back to a fresh start's.
    static void ResetSession();
};

}  // namespace groundscreen
