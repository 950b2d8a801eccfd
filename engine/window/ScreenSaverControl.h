#pragma once
// Keeps the display awake or lets it sleep again: the system's screensaver
// and display power saving. An interface, so what asks for it can be tested
// without a display.
#include <string>

namespace engine::window {

class ScreenSaverControl {
public:
    virtual ~ScreenSaverControl() = default;
    // true: the screensaver and power saving may not start; false: they may
    // again. False when the system refused.
    virtual bool Suspend(bool suspend) = 0;
    // What does it, for the log ("X11 screensaver extension").
    virtual std::string name() const = 0;
};

}  // namespace engine::window
