#pragma once
// A desktop window with an OpenGL 3.3 core context (GLFW): the screen's
// frames go to its back buffer, its mouse to engine::Input through
// WindowInput, and closing it asks the app to quit. Main thread only; one
// window per process.
#include <memory>
#include <string>

#include "engine/gl/GlContext.h"
#include "engine/window/WindowInput.h"

struct GLFWwindow;

namespace engine::window {

class GlfwWindow final : public gl::GlContext {
public:
    // Null with `error` set when there is no display (DISPLAY / WAYLAND_DISPLAY
    // unset or unreachable) or no 3.3 core context.
    static std::unique_ptr<GlfwWindow> Create(int width, int height, const std::string& title,
                                              std::string* error = nullptr);
    ~GlfwWindow() override;
    GlfwWindow(const GlfwWindow&) = delete;
    GlfwWindow& operator=(const GlfwWindow&) = delete;

    bool MakeCurrent() override;
    // Framebuffer pixels (may differ from window units on high-density screens).
    int Width() const override;
    int Height() const override;
    void Present() override;
    bool Resize(int width, int height) override;

    // Handles pending window events (mouse, resize, close) and advances the
    // synthetic gestures; once a frame, before the loop's step.
    void PollEvents();
    // The user closed the window (or RequestClose was called).
    bool shouldClose() const;
    void RequestClose();

    WindowInput& input() { return input_; }

private:
    GlfwWindow() = default;
    void UpdateSize();

    GLFWwindow* window_ = nullptr;
    WindowInput input_;
};

}  // namespace engine::window
