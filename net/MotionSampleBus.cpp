#include "net/MotionSampleBus.h"

#include <any>
#include <string_view>

#include "foundation/EventManager.h"
#include "net/MotionSample.h"
#include "protocol/Smartdevice.pb.h"

void MotionSampleBus::Send(std::shared_ptr<RobotMotionTrailResult> sample) {
    using qorvi::Manager::EventManager;
    static EventManager::Param reused{std::any(MotionSample())};
    static bool inUse = false;
    const std::string_view key = sample->deviceid();   // the record lives while the parameter holds it
    if (inUse) {
        EventManager::Instance().Send(key, {std::any(MotionSample(std::move(sample)))});
        return;
    }
    MotionSample& held = *std::any_cast<MotionSample>(&reused[0]);
    held = std::move(sample);
    inUse = true;
    struct Release {
        MotionSample& held;
        ~Release() {
            held.reset();
            inUse = false;
        }
    } release{held};
    EventManager::Instance().Send(key, reused);
}

