/*
 * Reads the finished picture into tightly packed RGBA bytes, or gives an empty vector when the
 * context can't be made current or has no size.
 */
#include "engine/gl/GlContext.h"

#include <epoxy/gl.h>

namespace engine::gl {

std::vector<std::uint8_t> GlContext::ReadPixels() {
    std::vector<std::uint8_t> out;
    if (!MakeCurrent() || Width() <= 0 || Height() <= 0) return out;
    out.resize(static_cast<std::size_t>(Width()) * Height() * 4);
    GLint previous = 0;
    // Saved before ReadFramebuffer(), which may bind others while it resolves.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ReadFramebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Width(), Height(), GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return out;
}

}  // namespace engine::gl
