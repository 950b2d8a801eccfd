/*
 * Measures the time since the last activity at each query and reports when the answer differs from
 * the previous one.
 */
#include "engine/window/CursorIdle.h"

namespace engine::window {

void CursorIdle::Activity(double now) { last_ = now; }

bool CursorIdle::Hidden(double now, bool* changed) {
    if (last_ < 0) last_ = now;
    const bool hide = idleSeconds_ > 0 && now - last_ >= idleSeconds_;
    if (changed) *changed = hide != hidden_;
    hidden_ = hide;
    return hidden_;
}

}  // namespace engine::window
