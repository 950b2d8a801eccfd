/*
 * Runs queued main-thread work on the calling thread, sleeping a millisecond between rounds.
 */
#include "devicesim/Pump.h"

#include <thread>

#include "engine/core/MainThread.h"

namespace devicesim {

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        engine::MainThread::Drain();
        // Tested after draining and before the deadline, so even a zero timeout runs the queue and
        // checks once.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PumpFor(std::chrono::milliseconds duration) {
    auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        engine::MainThread::Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Catches work queued during the last sleep.
    engine::MainThread::Drain();
}

}  // namespace devicesim
