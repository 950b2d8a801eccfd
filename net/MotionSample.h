#pragma once
// What one motion sample travels as on the event bus under its device id:
// the only argument of the event. The dispatcher sends it, every car and the
// status view take it back out with std::any_cast of exactly this type.
#include <memory>

class RobotMotionTrailResult;

using MotionSample = std::shared_ptr<const RobotMotionTrailResult>;
