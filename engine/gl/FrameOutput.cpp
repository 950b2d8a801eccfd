#include "engine/gl/FrameOutput.h"

#include <epoxy/gl.h>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/core/Loop.h"
#include "engine/gl/EglSurfacelessContext.h"

namespace engine::gl {

std::unique_ptr<FrameOutput> FrameOutput::Headless(Loop& loop, FrameOutputOptions options, std::string* error) {
    auto context = EglSurfacelessContext::Create(Screen::width(), Screen::height(), error, options.samples);
    if (!context) return nullptr;
    auto out = std::make_unique<FrameOutput>(loop, std::move(context), std::move(options));
    if (!out->ok()) {
        if (error) *error = "the GL programs could not be built";
        return nullptr;
    }
    return out;
}

FrameOutput::FrameOutput(Loop& loop, std::unique_ptr<GlContext> context, FrameOutputOptions options)
    : loop_(loop),
      context_(std::move(context)),
      writer_(std::move(options.framesDir), options.frameEvery, std::move(options.screenshot)) {
    device_ = std::make_unique<GlDevice>(*context_);
    renderer_ = std::make_unique<SceneRenderer>(*device_);
    listener_ = loop_.Render().Add([this] { DrawFrame(); });
}

FrameOutput::~FrameOutput() {
    loop_.Render().Remove(listener_);
    if (context_ && context_->MakeCurrent()) WaitForLastFrame();
    renderer_.reset();
    device_.reset();
}

void FrameOutput::WaitForLastFrame() {
    if (!lastFrame_) return;
    auto sync = static_cast<GLsync>(lastFrame_);
    glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(10'000'000'000));
    glDeleteSync(sync);
    lastFrame_ = nullptr;
}

void FrameOutput::DrawFrame() {
    if (!ok()) return;
    // The last frame was left to the rasteriser while the loop ran this
    // frame's own work; it is finished before this one is drawn, so only one
    // frame's drawing is ever held by the driver.
    if (context_->MakeCurrent()) WaitForLastFrame();
    // The screen follows Screen's size (a window resize or SetResolution).
    if (Screen::width() != context_->Width() || Screen::height() != context_->Height())
        context_->Resize(Screen::width(), Screen::height());
    renderer_->Render();
    writer_.OnFrame(*context_, frames_);
    ++frames_;
    context_->Present();
    if (context_->MakeCurrent()) lastFrame_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

bool FrameOutput::Finish() {
    if (finished_) return false;
    finished_ = true;
    if (writer_.screenshotPath().empty() || !ok()) return false;
    // Drawn again and read before presenting: a window's back buffer is
    // undefined once swapped.
    if (context_->MakeCurrent()) WaitForLastFrame();
    renderer_->Render();
    const bool written = writer_.WriteScreenshot(*context_);
    context_->Present();
    if (written) Log::Info("GL: screenshot written to " + writer_.screenshotPath());
    return written;
}

}  // namespace engine::gl
