/*
 * Opens the GLFW window with its OpenGL context and feeds what happens to it into input, screen
 * size, pointer hiding and sleep control. Create checks the display, starts GLFW, picks the
 * monitor and size, makes the window and then hooks the callbacks, which find their object through
 * the window's user pointer. After that PollEvents drives everything: GLFW runs the callbacks
 * inside it, then the gestures advance and the sleep state is followed. GLFW stays initialised for
 * as long as the window exists, and the destructor ends both.
 */
#include "engine/window/GlfwWindow.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdlib>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/window/X11ScreenSaver.h"

namespace engine::window {

namespace {

// Holds the text of the latest GLFW error. The error callback is a plain function with no user
// data, so it leaves the text here for Create to put into its own message.
std::string& LastGlfwError() {
    static std::string e;
    return e;
}

void OnGlfwError(int code, const char* text) {
    LastGlfwError() = std::string(text ? text : "unknown") + " (" + std::to_string(code) + ")";
}

GlfwWindow* Owner(GLFWwindow* w) { return static_cast<GlfwWindow*>(glfwGetWindowUserPointer(w)); }

// A variable that is set but empty counts as unset.
bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

// The monitor named by number (0 the primary) or by name; null with `why`.
GLFWmonitor* FindMonitor(const std::string& wanted, std::string& why) {
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    if (!monitors || count == 0) {
        why = "no monitor is connected";
        return nullptr;
    }
    if (wanted.empty()) return glfwGetPrimaryMonitor() ? glfwGetPrimaryMonitor() : monitors[0];
    // Up to three digits are read as an index, a limit that also keeps stoi in range. An index
    // that is too high, such as "7" with two monitors, is not an error yet: it is still compared
    // with the monitor names below.
    if (wanted.find_first_not_of("0123456789") == std::string::npos && wanted.size() < 4) {
        const int n = std::stoi(wanted);
        if (n < count) return monitors[n];
    }
    for (int i = 0; i < count; ++i)
        if (const char* name = glfwGetMonitorName(monitors[i]); name && wanted == name) return monitors[i];
    why = "no monitor \"" + wanted + "\"; there are";
    for (int i = 0; i < count; ++i) {
        const char* name = glfwGetMonitorName(monitors[i]);
        why += (i ? ", " : " ") + std::to_string(i) + " (" + (name ? name : "?") + ")";
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<GlfwWindow> GlfwWindow::Create(int width, int height, const std::string& title, std::string* error) {
    WindowOptions options;
    options.width = width;
    options.height = height;
    options.title = title;
    options.samples = 0;
    return Create(options, error);
}

std::unique_ptr<GlfwWindow> GlfwWindow::Create(const WindowOptions& options, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<GlfwWindow> {
        if (error) *error = why;
        Log::Error(why);
        return nullptr;
    };
    if (!HasDisplay())
        return fail("window: no display (DISPLAY and WAYLAND_DISPLAY are unset); run without --window "
                    "for headless frames, or under xvfb-run");
    glfwSetErrorCallback(OnGlfwError);
    // Drops text left by an earlier attempt, so a failure below does not report an old error.
    LastGlfwError().clear();
    if (!glfwInit()) return fail("window: cannot reach the display: " + LastGlfwError());
    // GLFW keeps hints between window creations, so they start from the defaults each time.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    GLFWmonitor* monitor = nullptr;
    int width = options.width, height = options.height;
    if (options.fullscreen) {
        std::string why;
        monitor = FindMonitor(options.monitor, why);
        if (!monitor) {
            glfwTerminate();
            return fail("window: cannot go full-screen: " + why);
        }
        // Without a size, the monitor's own mode: no mode switch, as a desktop would.
        if (const GLFWvidmode* mode = glfwGetVideoMode(monitor); mode && (width <= 0 || height <= 0)) {
            width = mode->width;
            height = mode->height;
            glfwWindowHint(GLFW_REFRESH_RATE, mode->refreshRate);
        }
    }
    if (width <= 0 || height <= 0) {
        glfwTerminate();
        return fail("window: the size must be positive");
    }
    // The constructor is private, which make_unique could not reach.
    std::unique_ptr<GlfwWindow> w(new GlfwWindow());
    w->cursor_ = CursorIdle(options.cursorIdleSeconds);
    w->fullscreen_ = monitor != nullptr;
    // The same multisampling as headless drawing; a driver without it still gets a window.
    const int samples = options.samples > 1 ? options.samples : 0;
    glfwWindowHint(GLFW_SAMPLES, samples);
    w->window_ = glfwCreateWindow(width, height, options.title.c_str(), monitor, nullptr);
    // The other hints still hold for the second try; just the sample count is taken back to 0.
    if (!w->window_ && samples > 0) {
        Log::Warning("window: no " + std::to_string(samples) + "x multisampled window (" + LastGlfwError() +
                     "); drawing without");
        glfwWindowHint(GLFW_SAMPLES, 0);
        w->window_ = glfwCreateWindow(width, height, options.title.c_str(), monitor, nullptr);
    }
    // The destructor calls glfwTerminate only when there is a window, so this path has to do it
    // itself.
    if (!w->window_) {
        glfwTerminate();
        return fail("window: no OpenGL 3.3 core window: " + LastGlfwError());
    }
    // The raw address stays valid after the return, because handing on the unique_ptr does not
    // move the object it owns.
    glfwSetWindowUserPointer(w->window_, w.get());
    // The swap interval and the GL queries below act on the current context, so this must come
    // first.
    glfwMakeContextCurrent(w->window_);
    glfwSwapInterval(0);  // the loop paces itself
    {
        GLint got = 0;
        // The driver may grant another count than the one asked for, so the real one is read back.
        // A single sample counts as none.
        glGetIntegerv(GL_SAMPLES, &got);
        w->samples_ = got > 1 ? got : 0;
        if (w->samples_) glEnable(GL_MULTISAMPLE);
    }
    // GLFW takes plain function pointers, so these lambdas capture nothing and get the object
    // through Owner().
    glfwSetCursorPosCallback(w->window_, [](GLFWwindow* win, double x, double y) {
        if (auto* o = Owner(win)) {
            o->Activity();
            o->input_.CursorMoved(x, y);
        }
    });
    glfwSetMouseButtonCallback(w->window_, [](GLFWwindow* win, int button, int action, int) {
        auto* o = Owner(win);
        if (o) o->Activity();
        // Extra buttons beyond the third still wake the pointer but are not passed on as input.
        if (!o || button > 2) return;
        const int b = button == GLFW_MOUSE_BUTTON_LEFT ? 0 : button == GLFW_MOUSE_BUTTON_RIGHT ? 1 : 2;
        o->input_.Button(b, action == GLFW_PRESS);
    });
    glfwSetScrollCallback(w->window_, [](GLFWwindow* win, double, double dy) {
        if (auto* o = Owner(win)) {
            o->Activity();
            o->input_.Scrolled(dy);
        }
    });
    glfwSetFramebufferSizeCallback(w->window_, [](GLFWwindow* win, int, int) {
        if (auto* o = Owner(win)) o->UpdateSize();
    });
    glfwSetWindowSizeCallback(w->window_, [](GLFWwindow* win, int, int) {
        if (auto* o = Owner(win)) o->UpdateSize();
    });
    // The callbacks report later changes only, so the starting size is taken over by hand.
    w->UpdateSize();
    auto saver = X11ScreenSaver::ForGlfw();
    const std::string keeper = saver ? saver->name() : "nothing";
    w->inhibitor_ = std::make_unique<SleepInhibitor>(std::move(saver));
    // Applies the current sleep setting right away instead of at the first poll.
    w->inhibitor_->Update();
    Log::Info("window: " + std::to_string(w->Width()) + "x" + std::to_string(w->Height()) +
              (w->fullscreen_ ? " full-screen" : "") + ", OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
              std::to_string(epoxy_gl_version() % 10) + ", " +
              (w->samples_ ? std::to_string(w->samples_) + "x multisampled" : "no multisampling") +
              ", display kept awake by " + keeper);
    return w;
}

GlfwWindow::~GlfwWindow() {
    inhibitor_.reset();  // releases the display while the connection is still open
    if (window_) {
        glfwDestroyWindow(window_);
        glfwTerminate();
    }
}

bool GlfwWindow::MakeCurrent() {
    glfwMakeContextCurrent(window_);
    return true;
}

int GlfwWindow::Width() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    return w;
}

int GlfwWindow::Height() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    return h;
}

void GlfwWindow::Present() { glfwSwapBuffers(window_); }

// Updates the sizes at once. Where the window system applies the request later, the size callbacks
// bring the final values.
bool GlfwWindow::Resize(int width, int height) {
    glfwSetWindowSize(window_, width, height);
    UpdateSize();
    return true;
}

// Runs for both size callbacks, since window units and framebuffer pixels can change separately
// and the input scale needs both. A framebuffer of zero size, as when minimised, leaves Screen at
// its last resolution, and the comparison keeps the second callback of one resize from setting the
// same resolution again.
void GlfwWindow::UpdateSize() {
    int ww = 0, wh = 0, fw = 0, fh = 0;
    glfwGetWindowSize(window_, &ww, &wh);
    glfwGetFramebufferSize(window_, &fw, &fh);
    input_.SetSize(ww, wh, fw, fh);
    // The screen is the window: cameras, canvases and touches follow its size.
    if (fw > 0 && fh > 0 && (fw != Screen::width() || fh != Screen::height())) Screen::SetResolution(fw, fh);
}

// Called from the callbacks, which carry no time of their own, so activity is stamped with the
// time of the running poll. Until a timed poll has happened now_ is negative and the activity is
// dropped.
void GlfwWindow::Activity() {
    if (now_ >= 0) cursor_.Activity(now_);
}

// The order matters: now_ is set first because the callbacks run during the poll and stamp
// activity with it, and Hidden() is asked last so that a movement in this frame already shows the
// pointer. The cursor mode is touched only on a change.
void GlfwWindow::PollEvents(double now) {
    now_ = now;
    PollEvents();
    bool changed = false;
    cursorHidden_ = cursor_.Hidden(now, &changed);
    if (changed) glfwSetInputMode(window_, GLFW_CURSOR, cursorHidden_ ? GLFW_CURSOR_HIDDEN : GLFW_CURSOR_NORMAL);
}

// Events come before Frame(), so a wheel turn that puts the fingers down here is followed by the
// frame that merely arms the pinch; the first spread comes with the next poll.
void GlfwWindow::PollEvents() {
    glfwPollEvents();
    input_.Frame();
    if (inhibitor_) inhibitor_->Update();
}

bool GlfwWindow::shouldClose() const { return glfwWindowShouldClose(window_) != 0; }

void GlfwWindow::RequestClose() { glfwSetWindowShouldClose(window_, GLFW_TRUE); }

}  // namespace engine::window
