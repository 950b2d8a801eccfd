#pragma once
// For tests and tools that stand in for the frame loop: run the main-thread
// queue until a condition holds.
#include <chrono>
#include <functional>

namespace devicesim {

// Drains engine::MainThread repeatedly until `done` is true or the time is
// up; true when `done` held.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
// Drains engine::MainThread for this long.
void PumpFor(std::chrono::milliseconds duration);

}  // namespace devicesim
