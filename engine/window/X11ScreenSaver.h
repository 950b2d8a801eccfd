#pragma once
// The X server's screensaver extension (XScreenSaverSuspend): while
// suspended, the server starts neither its screensaver nor display power
// saving (DPMS), and screensaver programs that watch the server stay idle.
#include <memory>

#include "engine/window/ScreenSaverControl.h"

namespace engine::window {

class X11ScreenSaver final : public ScreenSaverControl {
public:
    // The X display of the process's GLFW window; null when the window is not
    // on X11 or the server lacks the extension.
    static std::unique_ptr<X11ScreenSaver> ForGlfw();
    bool Suspend(bool suspend) override;
    std::string name() const override { return "X11 screensaver extension"; }

private:
    explicit X11ScreenSaver(void* display) : display_(display) {}
    void* display_;  // Display*, owned by GLFW
};

}  // namespace engine::window
