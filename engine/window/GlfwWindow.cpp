#include "engine/window/GlfwWindow.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdlib>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"

namespace engine::window {

namespace {

std::string& LastGlfwError() {
    static std::string e;
    return e;
}

void OnGlfwError(int code, const char* text) {
    LastGlfwError() = std::string(text ? text : "unknown") + " (" + std::to_string(code) + ")";
}

GlfwWindow* Owner(GLFWwindow* w) { return static_cast<GlfwWindow*>(glfwGetWindowUserPointer(w)); }

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

}  // namespace

std::unique_ptr<GlfwWindow> GlfwWindow::Create(int width, int height, const std::string& title, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<GlfwWindow> {
        if (error) *error = why;
        Log::Error(why);
        return nullptr;
    };
    if (!HasDisplay())
        return fail("window: no display (DISPLAY and WAYLAND_DISPLAY are unset); run without --window "
                    "for headless frames, or under xvfb-run");
    glfwSetErrorCallback(OnGlfwError);
    LastGlfwError().clear();
    if (!glfwInit()) return fail("window: cannot reach the display: " + LastGlfwError());
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    std::unique_ptr<GlfwWindow> w(new GlfwWindow());
    w->window_ = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!w->window_) {
        glfwTerminate();
        return fail("window: no OpenGL 3.3 core window: " + LastGlfwError());
    }
    glfwSetWindowUserPointer(w->window_, w.get());
    glfwMakeContextCurrent(w->window_);
    glfwSwapInterval(0);  // the loop paces itself
    glfwSetCursorPosCallback(w->window_, [](GLFWwindow* win, double x, double y) {
        if (auto* o = Owner(win)) o->input_.CursorMoved(x, y);
    });
    glfwSetMouseButtonCallback(w->window_, [](GLFWwindow* win, int button, int action, int) {
        auto* o = Owner(win);
        if (!o || button > 2) return;
        const int b = button == GLFW_MOUSE_BUTTON_LEFT ? 0 : button == GLFW_MOUSE_BUTTON_RIGHT ? 1 : 2;
        o->input_.Button(b, action == GLFW_PRESS);
    });
    glfwSetScrollCallback(w->window_, [](GLFWwindow* win, double, double dy) {
        if (auto* o = Owner(win)) o->input_.Scrolled(dy);
    });
    glfwSetFramebufferSizeCallback(w->window_, [](GLFWwindow* win, int, int) {
        if (auto* o = Owner(win)) o->UpdateSize();
    });
    glfwSetWindowSizeCallback(w->window_, [](GLFWwindow* win, int, int) {
        if (auto* o = Owner(win)) o->UpdateSize();
    });
    w->UpdateSize();
    Log::Info("window: " + std::to_string(w->Width()) + "x" + std::to_string(w->Height()) + ", OpenGL " +
              std::to_string(epoxy_gl_version() / 10) + "." + std::to_string(epoxy_gl_version() % 10));
    return w;
}

GlfwWindow::~GlfwWindow() {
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

bool GlfwWindow::Resize(int width, int height) {
    glfwSetWindowSize(window_, width, height);
    UpdateSize();
    return true;
}

void GlfwWindow::UpdateSize() {
    int ww = 0, wh = 0, fw = 0, fh = 0;
    glfwGetWindowSize(window_, &ww, &wh);
    glfwGetFramebufferSize(window_, &fw, &fh);
    input_.SetSize(ww, wh, fw, fh);
    // The screen is the window: cameras, canvases and touches follow its size.
    if (fw > 0 && fh > 0 && (fw != Screen::width() || fh != Screen::height())) Screen::SetResolution(fw, fh);
}

void GlfwWindow::PollEvents() {
    glfwPollEvents();
    input_.Frame();
}

bool GlfwWindow::shouldClose() const { return glfwWindowShouldClose(window_) != 0; }

void GlfwWindow::RequestClose() { glfwSetWindowShouldClose(window_, GLFW_TRUE); }

}  // namespace engine::window
