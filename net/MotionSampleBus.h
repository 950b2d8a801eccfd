#pragma once
// Sends a motion sample over the event bus under its device id. The event's
// parameter array is kept and reused from sample to sample; a send made from
// inside a listener of another sample gets an array of its own.
#include <memory>

class RobotMotionTrailResult;

class MotionSampleBus {
public:
    static void Send(std::shared_ptr<RobotMotionTrailResult> sample);
};
