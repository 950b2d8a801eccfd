/*
 * Sets up a desktop OpenGL 3.3 core context through EGL without a window and gives it a
 * framebuffer object to draw into. Create opens the display, makes the context current and builds
 * the target; if a step fails after the object exists, its destructor undoes the earlier ones.
 * Drawing goes to the main framebuffer, which may be multisampled, and ReadFramebuffer then hands
 * out a framebuffer with the colour resolved. The display is shared through a process-wide user
 * count, and the last context to go terminates it.
 */
#include "engine/gl/EglSurfacelessContext.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "engine/app/Log.h"

#ifndef EGL_PLATFORM_SURFACELESS_MESA
// Lets the code build against EGL headers that do not define this platform yet.
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace engine::gl {
namespace {

// The surfaceless display is one per process; keep it initialised while any
// context uses it (terminating it would pull it from under the others).
int gDisplayUsers = 0;

// Matches whole names in a space-separated list. A plain strstr would also accept a longer name
// that merely starts with or contains the wanted one, so the characters on both sides are checked.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

EGLDisplay OpenDisplay(std::string& why) {
    // Without a display this asks for the client extensions. EGL versions that cannot answer
    // return null, which HasExtension treats as an empty list.
    const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExts, "EGL_MESA_platform_surfaceless")) {
        why = "EGL has no surfaceless platform";
        return EGL_NO_DISPLAY;
    }
    // Through the loader directly: epoxy decides on 1.5 entry points by the
    // current display, and there is none yet.
    EGLDisplay display = EGL_NO_DISPLAY;
    if (auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYPROC>(eglGetProcAddress("eglGetPlatformDisplay")))
        display = get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Second way in, for when the core entry point is missing or gave no display.
    if (display == EGL_NO_DISPLAY && HasExtension(clientExts, "EGL_EXT_platform_base"))
        if (auto getExt =
                reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT")))
            display = getExt(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) why = "no surfaceless EGL display";
    return display;
}

}  // namespace

std::unique_ptr<EglSurfacelessContext> EglSurfacelessContext::Create(int width, int height, std::string* error,
                                                                     int samples) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<EglSurfacelessContext> {
        if (error) *error = why;
        Log::Warning("GL: " + why);
        return nullptr;
    };
    if (width <= 0 || height <= 0) return fail("target size must be positive");
    std::string why;
    EGLDisplay display = OpenDisplay(why);
    if (display == EGL_NO_DISPLAY) return fail(why);
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) return fail("eglInitialize failed");
    ++gDisplayUsers;
    std::unique_ptr<EglSurfacelessContext> self(new EglSurfacelessContext());
    // Must follow the count directly: the destructor returns early without a display, and a
    // failure below would then leave the count one too high.
    self->display_ = display;

    const char* exts = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(exts, "EGL_KHR_surfaceless_context")) return fail("EGL_KHR_surfaceless_context missing");
    // The bound API decides what eglCreateContext makes, and EGL starts out with OpenGL ES, so
    // this has to come before the context is created.
    if (!eglBindAPI(EGL_OPENGL_API)) return fail("desktop OpenGL is not available through EGL");

    EGLConfig config = nullptr;
    // The surface type is named because EGL otherwise looks for configs that support windows,
    // which this platform does not offer.
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                    EGL_NONE};
    EGLint count = 0;
    // eglChooseConfig can succeed with no match at all, hence the check of the count. Going on
    // without a config works where the extension allows it, since drawing goes to a framebuffer
    // object and not to an EGL surface.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
        if (!HasExtension(exts, "EGL_KHR_no_config_context")) return fail("no EGL config for OpenGL");
        config = nullptr;  // EGL_NO_CONFIG_KHR
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) return fail("no OpenGL 3.3 core context");
    self->context_ = context;
    // The version query and all GL calls below need a current context.
    if (!self->MakeCurrent()) return fail("eglMakeCurrent failed");
    if (epoxy_gl_version() < 33) return fail("OpenGL 3.3 needed");
    if (samples > 1) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        // Asking for 8 samples where the driver allows 4 gives 4; a limit of 1 ends as 0, meaning
        // no multisampling. This has to be settled before MakeTarget, which picks its storage by
        // it.
        self->samples_ = std::min(samples, static_cast<int>(most));
        if (self->samples_ < 2) self->samples_ = 0;
    }
    if (!self->MakeTarget(width, height)) return fail("framebuffer object incomplete");
    return self;
}

EglSurfacelessContext::~EglSurfacelessContext() {
    if (!display_) return;
    if (context_) {
        // GL names can be deleted only while their context is current. The context is then
        // released before it is destroyed, as EGL puts off destroying one that is still current.
        // Afterwards this thread has no current context.
        if (MakeCurrent()) FreeTarget();
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    if (--gDisplayUsers == 0) eglTerminate(display_);
}

bool EglSurfacelessContext::MakeCurrent() {
    if (!display_ || !context_) return false;
    if (eglGetCurrentContext() == context_) return true;
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

// Needs a current context and freed old names, because the new names overwrite the members. Colour
// and depth share one storage helper so that their sample counts agree; a mix would make the
// framebuffer incomplete. The new framebuffer stays bound.
bool EglSurfacelessContext::MakeTarget(int width, int height) {
    auto storage = [&](GLenum format) {
        if (samples_ > 1) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, format, width, height);
        else glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    };
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    storage(GL_RGBA8);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    storage(GL_DEPTH24_STENCIL8);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    width_ = width;
    height_ = height;
    return ok;
}

// The single-sampled copy is made on the first read: a screen that is never
// read (no frames, the screenshot only at the end) does without its memory
// (8 MB at 1920 x 1080) until then.
bool EglSurfacelessContext::MakeResolveTarget() {
    // Only colour is attached, as the resolve copies nothing else. The draw binding is left
    // changed for ReadFramebuffer to put back.
    glGenFramebuffers(1, &resolveFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glGenRenderbuffers(1, &resolveColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    Log::Error("GL: resolve framebuffer incomplete");
    glDeleteFramebuffers(1, &resolveFbo_);
    glDeleteRenderbuffers(1, &resolveColor_);
    // Back to 0, so that the next read tries again instead of using deleted names.
    resolveFbo_ = resolveColor_ = 0;
    return false;
}

// Expects the context to be current. Without multisampling the drawing target can be read
// directly; otherwise each call resolves again, so the result holds what was drawn up to that
// call.
unsigned EglSurfacelessContext::ReadFramebuffer() {
    if (samples_ <= 1) return fbo_;
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    if (!resolveFbo_ && !MakeResolveTarget()) {
        // MakeResolveTarget touches only the draw binding, so that is all there is to restore
        // here.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
        return fbo_;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    // Blits obey the scissor rectangle, and a leftover one would let only part of the image
    // through.
    glDisable(GL_SCISSOR_TEST);
    // A multisample resolve requires source and destination rectangles of the same size.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    return resolveFbo_;
}

void EglSurfacelessContext::FreeTarget() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    if (resolveColor_) glDeleteRenderbuffers(1, &resolveColor_);
    // Zeroed names make a second call harmless, and a zero resolveFbo_ makes the next read build
    // the copy at the new size.
    fbo_ = color_ = depth_ = resolveFbo_ = resolveColor_ = 0;
}

void EglSurfacelessContext::Present() {
    // Handed to the rasteriser without waiting: it draws this frame while the
    // next one is built; whoever reads the pixels waits for them.
    if (MakeCurrent()) glFlush();
}

// The same size keeps the target and its contents. A new size starts with fresh storage, so the
// old picture is gone and a framebuffer name obtained earlier from ReadFramebuffer must be fetched
// again.
bool EglSurfacelessContext::Resize(int width, int height) {
    if (width <= 0 || height <= 0 || !MakeCurrent()) return false;
    if (width == width_ && height == height_) return true;
    FreeTarget();
    return MakeTarget(width, height);
}

}  // namespace engine::gl
