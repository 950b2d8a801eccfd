#pragma once
// A desktop window with an OpenGL 3.3 core context (GLFW): the screen's
// frames go to its back buffer, its mouse to engine::Input through
// WindowInput, and closing it asks the app to quit. Main thread only; one
// window per process.
#include <memory>
#include <string>

#include "engine/gl/GlContext.h"
#include "engine/window/CursorIdle.h"
#include "engine/window/SleepInhibitor.h"
#include "engine/window/WindowInput.h"

struct GLFWwindow;

namespace engine::window {

struct WindowOptions {
    int width = 1920;  // windowed: the window's size; full-screen: the video mode (0: the monitor's own)
    int height = 1080;
    std::string title = "Ground Screen";
    bool fullscreen = false;
    // Full-screen monitor: a number from 0 (primary) or a monitor's name; empty: the primary one.
    std::string monitor;
    int samples = 4;  // multisampling of the back buffer (0: none), as headless drawing
    double cursorIdleSeconds = CursorIdle::kDefaultIdleSeconds;  // <= 0: the pointer never hides
};

class GlfwWindow final : public gl::GlContext {
public:
    // Null with `error` set when there is no display (DISPLAY / WAYLAND_DISPLAY
    // unset or unreachable) or no 3.3 core context.
    // An unknown monitor is an error naming the monitors there are.
    static std::unique_ptr<GlfwWindow> Create(const WindowOptions& options, std::string* error = nullptr);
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

    // Handles pending window events (mouse, resize, close), advances the
    // synthetic gestures, keeps the display awake while Screen asks never to
    // sleep, and hides the pointer after its idle time (`now` in engine
    // seconds; without it the pointer stays); once a frame, before the loop's step.
    void PollEvents(double now);
    void PollEvents();
    // The user closed the window (or RequestClose was called).
    bool shouldClose() const;
    void RequestClose();

    WindowInput& input() { return input_; }
    bool fullscreen() const { return fullscreen_; }
    // Multisampling the context got (0: none).
    int samples() const { return samples_; }
    bool cursorHidden() const { return cursorHidden_; }
    const SleepInhibitor& sleepInhibitor() const { return *inhibitor_; }

private:
    GlfwWindow() = default;
    void UpdateSize();

    void Activity();

    GLFWwindow* window_ = nullptr;
    WindowInput input_;
    CursorIdle cursor_;
    double now_ = -1;
    bool cursorHidden_ = false;
    bool fullscreen_ = false;
    int samples_ = 0;
    std::unique_ptr<SleepInhibitor> inhibitor_;
};

}  // namespace engine::window
