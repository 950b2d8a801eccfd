#pragma once
// Motion samples are nearly all of the traffic (every car, ten a second).
// Their records are reused once the last holder lets go, together with the
// shared pointer's control block, so a sample costs no allocation: decoding
// into a used record keeps its texts' storage. Per thread; a record let go
// after its thread's pool is gone is simply deleted.
#include <cstddef>
#include <memory>

class RobotMotionTrailResult;

class MotionSamplePool {
public:
    static constexpr std::size_t kMaxKept = 2048;
    // A record that once held an unusually long text is not kept.
    static constexpr std::size_t kMaxKeptBytes = 4096;

    // An empty or used record, owned by the pointer it comes in.
    static std::shared_ptr<RobotMotionTrailResult> Take();
};
