#pragma once
// Follows Screen::sleepTimeout(): while it is SleepTimeout::NeverSleep the
// display is kept awake through a ScreenSaverControl, otherwise released.
// Update() once a frame (the window does it in PollEvents); the destructor
// releases what is held. Main thread only.
#include <memory>

#include "engine/window/ScreenSaverControl.h"

namespace engine::window {

class SleepInhibitor {
public:
    // Null control: nothing can be inhibited (logged once when asked).
    explicit SleepInhibitor(std::unique_ptr<ScreenSaverControl> control);
    ~SleepInhibitor();
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    void Update();
    // The display is being kept awake.
    bool inhibiting() const { return inhibiting_; }

private:
    std::unique_ptr<ScreenSaverControl> control_;
    bool inhibiting_ = false;
    bool wanted_ = false;
    bool warned_ = false;
};

}  // namespace engine::window
