#pragma once
// Main-thread timers on game time (or unscaled time): one-shot and interval.
// Ticks run after the frame's Updates. At most one tick per timer per frame;
// periods missed in a long frame are skipped, not replayed. Stopping a timer
// from inside its own tick is safe.
#include <cstdint>
#include <functional>

namespace engine {

class Object;

enum class TimeKind { Game, Unscaled };

struct TimerId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(TimerId, TimerId) = default;
};

class Timers {
public:
    using Action = std::function<void()>;
    // Once, after `delay` seconds.
    static TimerId After(double delay, Action action, TimeKind kind = TimeKind::Game, Object* owner = nullptr);
    // Every `period` seconds; the first tick after `firstDelay` (negative:
    // after one period). A timer with an owner stops when the owner goes.
    static TimerId Every(double period, Action action, double firstDelay = -1.0, TimeKind kind = TimeKind::Game,
                         Object* owner = nullptr);
    static bool Stop(TimerId id);
    static bool IsRunning(TimerId id);
    static void StopAll(const Object* owner);
};

}  // namespace engine
