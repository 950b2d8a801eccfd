#pragma once
// A training ground for the benchmarks: a map manager with two areas (so the
// area pick runs), a roster of `devices` cars and their controllers, and the
// motion-sample frames the device service would send them.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/CarTemplateLayout.h"
#include "tests/support/LiveMapFixtures.h"
#include "engine/app/Log.h"
#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "livemap/AreaData.h"
#include "livemap/CarController.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/MessageFactory.h"
#include "protocol/Smartdevice.pb.h"
#include "protocol/TwinkleEnvelope.h"

namespace bench {

inline std::string Id(int d) { return "DEV" + std::to_string(100000 + d); }

inline RobotMotionTrailResult MakeSample(int d, int round) {
    RobotMotionTrailResult s;
    s.set_deviceid(Id(d));
    s.set_trainid(9000 + d);
    s.set_jxid("school-0001");
    s.set_coursekey("JQRZJZW");
    s.set_timestamp(1767225600250LL + round * 100);
    s.set_pos(R"({"x":)" + std::to_string(d * 1.5 + round * 0.1) + R"(,"y":0.0,"z":12.25})");
    s.set_rot(R"({"x":0.0,"y":0.70710677,"z":0.0,"w":0.70710677})");
    s.set_info(R"({"CurEngineRpmSpeed":1800.5,"CurCarSpeed":12.5,"SteeringAngle":-35.0,"GearsType":2})");
    s.set_clienttype("1");
    s.set_signal(R"({"s22":"113.2644","s23":"23.1291","s1":"1","s2":"0","s5":"12.5"})");
    return s;
}

inline std::string MakeFrame(int d, int round) {
    return protocol::Wrap(SmartDeviceType::RobotMotionTrailResult, MakeSample(d, round)).Value();
}

struct Ground {
    engine::Loop loop{std::make_unique<engine::ManualClock>()};
    WebGlMger* manager = nullptr;
    std::vector<CarController*> cars;

    // `templateLayout`: each car carries the car template's objects (body,
    // wheels, plates, card with its texts and buttons), not a bare root.
    explicit Ground(int devices, bool templateLayout = false) {
        engine::Log::SetStderr(false);
        AllState::StudentPage.Clear();
        manager = engine::SceneObject::Create("WebGlMger")->AddComponent<WebGlMger>();
        testsupport::AddGpsAreas(*manager, {{"A", 23.1291, 113.2644}, {"B", 23.2, 113.3}});
        for (int d = 0; d < devices; ++d) {
            const std::string id = Id(d);
            char plate[16];
            std::snprintf(plate, sizeof plate, "A%d", 10000 + d);
            StudentPageInfo& record = testsupport::AddRosterRecord(id, plate, "Student " + std::to_string(d));
            engine::SceneObject* root = engine::SceneObject::Create(id);
            if (templateLayout) testsupport::BuildCarTemplateLayout(root);
            auto* car = root->AddComponent<CarController>();
            if (templateLayout) car->SetCard(record.CarNumber, "Student");
            car->Init(id, record);
            manager->cars[id] = car;
            cars.push_back(car);
        }
        loop.Step(1.0f / 30);
    }
    ~Ground() { AllState::StudentPage.Clear(); }

    // True when every car has been moved by samples: all of them lie at
    // z = 12.25, the roster spawn at z = 0. A car receiving samples faster
    // than its tweens last only closes in on its pose.
    bool AllPlaced() const {
        for (CarController* car : cars)
            if (std::fabs(car->GetTransform()->Position().z - 12.25f) > 0.5f) return false;
        return true;
    }
};

}  // namespace bench
