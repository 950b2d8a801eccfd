/*
 * Turns a setting that is polled once a frame into single Suspend calls. Two states are kept
 * apart: wanted_ is what Screen last asked for, inhibiting_ is what the control last accepted.
 */
#include "engine/window/SleepInhibitor.h"

#include "engine/app/Log.h"
#include "engine/app/Screen.h"

namespace engine::window {

SleepInhibitor::SleepInhibitor(std::unique_ptr<ScreenSaverControl> control) : control_(std::move(control)) {}

SleepInhibitor::~SleepInhibitor() {
    if (inhibiting_ && control_) control_->Suspend(false);
}

void SleepInhibitor::Update() {
    const bool want = Screen::sleepTimeout() == SleepTimeout::NeverSleep;
    // Only a change goes further, so a refused request is logged once and not repeated each frame.
    if (want == wanted_) return;
    wanted_ = want;
    if (!control_) {
        if (want && !warned_) Log::Warning("screensaver: nothing here can keep the display awake");
        warned_ = true;
        return;
    }
    if (want == inhibiting_) return;
    if (!control_->Suspend(want)) {
        Log::Warning(std::string("screensaver: the ") + control_->name() + " refused to " +
                     (want ? "keep the display awake" : "let the display sleep"));
        return;
    }
    inhibiting_ = want;
    Log::Info(std::string("screensaver: ") + (want ? "kept off" : "allowed again") + " through the " +
              control_->name());
}

}  // namespace engine::window
