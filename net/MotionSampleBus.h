#pragma once
// Sends a motion sample over the event bus under its device id. The event's
// parameter array is kept and reused from sample to sample; a send made from
// inside a listener of another sample gets an array of its own.
//
// A sample of every car arrives ten times a second, and the bus' search by
// device id walks several heap nodes, each a cache miss once the frame has
// gone over every car. So a listener may also leave a straight way to itself
// (`Attach`): while it is the only listener registered on the bus under its
// device id, that device's samples call it from the bus' own small table
// (one cache line a device) with the same parameter. The table is learnt
// again whenever any listener joins or leaves the bus (EventManager::Changes),
// so a second listener under the id (the status view), a removed or replaced
// one, or a cleared bus sends through the bus itself again. A listener that
// joins under the id from inside the straight call first hears the next
// sample.
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/EventManager.h"

class RobotMotionTrailResult;

class MotionSampleBus {
public:
    using Param = qorvi::Manager::EventManager::Param;
    // The straight way to a listener: `call(self, param)`; `warm(self)`, if
    // given, asks for what the call will read (a prefetch, nothing else).
    struct Direct {
        void (*call)(void* self, const Param& param) = nullptr;
        void* self = nullptr;
        void (*warm)(const void* self) = nullptr;
    };

    static void Send(std::shared_ptr<RobotMotionTrailResult> sample);
    // A sample of `deviceId` is about to be sent (the id as peeked from its
    // bytes): its route and its listener's data are asked for now, to
    // arrive while the sample decodes. Only a hint.
    static void Expect(std::string_view deviceId);

    // `listener` is (or is about to be) registered on the event bus under
    // `deviceId`; `direct` calls the same thing. Replaces an earlier one
    // under the id. Device ids longer than kMaxDirectKey always go through
    // the bus.
    static void Attach(std::string_view deviceId, const qorvi::Manager::EventManager::OnEvent& listener, Direct direct);
    // Forgets the straight way of `self` under `deviceId` (not another's).
    static void Detach(std::string_view deviceId, const void* self);

    static constexpr std::size_t kMaxDirectKey = 40;
};
