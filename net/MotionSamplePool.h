#pragma once
// Motion samples are nearly all of the traffic (every car, ten a second).
// Their records are reused once the last holder lets go: a record shares one
// allocation with its shared pointer's control block, so a sample costs no
// allocation, and decoding into a used record keeps its texts' storage.
// Per thread; a record let go after its thread's pool is gone is simply
// deleted.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class RobotMotionTrailResult;

class MotionSamplePool {
public:
    static constexpr std::size_t kMaxKept = 2048;
    // A record that once held an unusually long text is not kept.
    static constexpr std::size_t kMaxKeptBytes = 4096;

    // An empty or used record, owned by the pointer it comes in.
    static std::shared_ptr<RobotMotionTrailResult> Take();
    // A record decoded from a sample's bytes (protocol::ParseInto), or
    // nullptr with the decoding error in `error`.
    static std::shared_ptr<RobotMotionTrailResult> Decode(std::string_view bytes, std::string& error);
};
