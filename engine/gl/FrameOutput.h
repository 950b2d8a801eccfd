#pragma once
// Draws every loop frame (on the loop's Render hook) through a context:
// scene renderer, overlays, PNG frames every N frames, the screenshot at
// Finish(). The app makes one only when pictures were asked for.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/gl/FrameWriter.h"
#include "engine/gl/GlContext.h"
#include "engine/gl/GlDevice.h"
#include "engine/gl/SceneRenderer.h"

namespace engine {
class Loop;
}

namespace engine::gl {

struct FrameOutputOptions {
    std::string framesDir;  // empty: no frames
    int frameEvery = 1;
    std::string screenshot;  // empty: no screenshot
    int samples = 0;         // multisampling of the headless screen (0: none)
};

class FrameOutput {
public:
    // A headless EGL context of Screen's size. Null (with `error`) when EGL
    // can't start.
    static std::unique_ptr<FrameOutput> Headless(Loop& loop, FrameOutputOptions options, std::string* error = nullptr);
    // Over any context (a window, say).
    FrameOutput(Loop& loop, std::unique_ptr<GlContext> context, FrameOutputOptions options);
    ~FrameOutput();
    FrameOutput(const FrameOutput&) = delete;
    FrameOutput& operator=(const FrameOutput&) = delete;

    GlContext& context() { return *context_; }
    GlDevice& device() { return *device_; }
    SceneRenderer& renderer() { return *renderer_; }
    bool ok() const { return device_ && device_->ok(); }

    // Draws, writes a due frame, presents.
    void DrawFrame();
    // Draws the scene as it stands and writes it as the screenshot; true
    // when it was written. Later calls do nothing.
    bool Finish();
    std::int64_t framesDrawn() const { return frames_; }
    const FrameWriter& writer() const { return writer_; }
    // Waits until every queued frame is written.
    void Flush() { writer_.Flush(); }

private:
    void WaitForLastFrame();

    Loop& loop_;
    std::unique_ptr<GlContext> context_;
    std::unique_ptr<GlDevice> device_;
    std::unique_ptr<SceneRenderer> renderer_;
    FrameWriter writer_;
    int listener_ = 0;
    std::int64_t frames_ = 0;
    bool finished_ = false;
    void* lastFrame_ = nullptr;  // GLsync of the last presented frame
};

}  // namespace engine::gl
