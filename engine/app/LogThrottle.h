#pragma once
// A log line that may repeat many times a second (one per bad sample from
// the service) written at most once per interval. The lines held back in
// between are counted, and the next line written says how many there were.
// Time is passed in (engine::Time in the app, a manual clock in tests).
#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/app/Log.h"

namespace engine {

// Default interval of a throttled line ("log.repeatIntervalSeconds").
inline constexpr double kLogRepeatIntervalSeconds = 10.0;

class LogThrottle {
public:
    // The interval from the setting "log.repeatIntervalSeconds" (default 10 s).
    LogThrottle();
    explicit LogThrottle(double intervalSeconds) : interval_(intervalSeconds) {}

    // Writes `text` when the last written line is at least one interval
    // before `now` (or there was none), with " (N more like it held back)"
    // when lines were held since. True when it wrote.
    bool Write(LogLevel level, std::string_view text, double now);

    std::size_t Held() const { return held_; }

private:
    double interval_;
    std::optional<double> last_;
    std::size_t held_ = 0;
};

}  // namespace engine
