#pragma once
// When the mouse pointer should show: it hides after `idleSeconds` without
// movement or buttons and shows again on the next one. Time is passed in
// (engine seconds), so a test drives it without waiting.
namespace engine::window {

class CursorIdle {
public:
    static constexpr double kDefaultIdleSeconds = 3.0;

    // idleSeconds <= 0: the pointer never hides.
    explicit CursorIdle(double idleSeconds = kDefaultIdleSeconds) : idleSeconds_(idleSeconds) {}

    // The pointer moved or a button changed at `now`.
    void Activity(double now);
    // Whether the pointer is hidden at `now`; true exactly once per change
    // in `changed` (the window then shows or hides it).
    bool Hidden(double now, bool* changed = nullptr);

    double idleSeconds() const { return idleSeconds_; }

private:
    double idleSeconds_;
    double last_ = -1;  // no activity seen yet: counts from the first Hidden call
    bool hidden_ = false;
};

}  // namespace engine::window
