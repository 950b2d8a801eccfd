#pragma once
// Headless OpenGL through EGL on Mesa's surfaceless platform: no display or
// window system needed (llvmpipe in CI). Draws into an RGBA8 + depth/stencil
// framebuffer object of the given size, multisampled when `samples` > 1
// (resolved when the picture is read, into a copy made on the first read).
#include <memory>
#include <string>

#include "engine/gl/GlContext.h"

namespace engine::gl {

class EglSurfacelessContext final : public GlContext {
public:
    // Null (with `error` filled) when EGL or a 3.3 core context is missing.
    static std::unique_ptr<EglSurfacelessContext> Create(int width, int height, std::string* error = nullptr,
                                                         int samples = 0);
    ~EglSurfacelessContext() override;

    EglSurfacelessContext(const EglSurfacelessContext&) = delete;
    EglSurfacelessContext& operator=(const EglSurfacelessContext&) = delete;

    bool MakeCurrent() override;
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    unsigned DefaultFramebuffer() const override { return fbo_; }
    unsigned ReadFramebuffer() override;
    int samples() const { return samples_; }
    void Present() override;
    bool Resize(int width, int height) override;

private:
    EglSurfacelessContext() = default;
    bool MakeTarget(int width, int height);
    bool MakeResolveTarget();
    void FreeTarget();

    void* display_ = nullptr;
    void* context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    unsigned fbo_ = 0;
    unsigned color_ = 0;
    unsigned depth_ = 0;
    int samples_ = 0;
    unsigned resolveFbo_ = 0;
    unsigned resolveColor_ = 0;
};

}  // namespace engine::gl
