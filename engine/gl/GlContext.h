#pragma once
// A current-able OpenGL 3.3 core context with a default draw target: the
// headless one draws into its own framebuffer object, a window into its back
// buffer. Main thread only.
#include <cstdint>
#include <vector>

namespace engine::gl {

class GlContext {
public:
    virtual ~GlContext() = default;

    virtual bool MakeCurrent() = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The framebuffer that stands for "the screen" (0 for a window).
    virtual unsigned DefaultFramebuffer() const { return 0; }
    // The framebuffer to read the finished picture from (a multisampled
    // target resolves into another one here). Context current.
    virtual unsigned ReadFramebuffer() { return DefaultFramebuffer(); }
    // Hands the frame on: a swap for a window; headless, a flush that lets the
    // rasteriser finish it while the next frame is built (reading pixels waits).
    virtual void Present() = 0;
    void SwapBuffers() { Present(); }
    // New size of the default target; false when the context can't change it.
    virtual bool Resize(int /*width*/, int /*height*/) { return false; }

    // The default target's pixels, RGBA 8 bits, bottom row first
    // (Width() * Height() * 4 bytes). Makes this context current.
    std::vector<std::uint8_t> ReadPixels();
};

}  // namespace engine::gl
