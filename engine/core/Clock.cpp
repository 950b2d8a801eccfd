/*
 * Blocks the calling thread for the given time; zero or negative durations return at once.
 */
#include "engine/core/Clock.h"

#include <thread>

namespace engine {

void SteadyClock::SleepFor(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace engine
