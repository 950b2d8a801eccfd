/*
 * Limits a repeating log line to one per interval, counting the calls it drops.
 */
#include "engine/app/LogThrottle.h"

#include <string>

#include "engine/app/Settings.h"

namespace engine {

LogThrottle::LogThrottle()
    : interval_(Settings::Main().GetDouble("log.repeatIntervalSeconds", kLogRepeatIntervalSeconds)) {}

bool LogThrottle::Write(LogLevel level, std::string_view text, double now) {
    // A clock that steps backwards writes at once. At interval 10, writes at 0 and 10 hold back 3
    // and 7.
    if (last_ && now - *last_ < interval_ && now >= *last_) {
        ++held_;
        return false;
    }
    std::string line(text);
    if (held_ > 0) line += " (" + std::to_string(held_) + " more like it held back)";
    Log::Write(level, line);
    last_ = now;
    held_ = 0;
    return true;
}

}  // namespace engine
