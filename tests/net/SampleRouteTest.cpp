// Motion samples to a listener that left a straight way to itself: it hears
// exactly what the event bus would give it, and nothing once the bus would
// not call it (a second listener under the id, the listener gone or
// replaced, the bus cleared, the id taken by someone else).
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "devicesim/ServiceScenario.h"
#include "engine/app/Log.h"
#include "foundation/Delegate.h"
#include "foundation/EventManager.h"
#include "net/MessageFactory.h"
#include "net/MotionSample.h"
#include "net/MotionSampleBus.h"
#include "protocol/Smartdevice.pb.h"

namespace {

using devicesim::ServiceScenario;
using qorvi::Manager::EventManager;

std::string Frame(const std::string& id, int n) {
    RobotMotionTrailResult s;
    s.set_deviceid(id);
    s.set_timestamp(n);
    s.set_pos(R"({"x":1,"y":0,"z":0})");
    return ServiceScenario::Frame(SmartDeviceType::RobotMotionTrailResult, s);
}

// A listener as a car is one: registered on the bus under its id, and attached.
struct Listener {
    std::string name;
    std::vector<std::string>* heard;
    std::string key;

    void Take(const EventManager::Param& p) {
        const MotionSample& s = std::any_cast<const MotionSample&>(p.at(0));
        heard->push_back(name + ":" + s->deviceid() + "#" + std::to_string(s->timestamp()));
    }
    EventManager::OnEvent Handler() { return qorvi::MakeDelegate(this, &Listener::Take); }
    void Join(const std::string& id) {
        key = id;
        EventManager::Instance().Register(key, Handler());
        MotionSampleBus::Attach(key, Handler(),
                                {[](void* self, const EventManager::Param& p) { static_cast<Listener*>(self)->Take(p); },
                                 this});
    }
    void Leave() {
        MotionSampleBus::Detach(key, this);
        EventManager::Instance().UnRegister(key, Handler());
    }
};

class SampleRouteTest : public testing::Test {
protected:
    SampleRouteTest() {
        engine::Log::SetStderr(false);
        EventManager::Instance().RecycledAllEvent();
    }
    ~SampleRouteTest() override {
        a.Leave();
        b.Leave();
        EventManager::Instance().RecycledAllEvent();
    }
    // Sends n samples of `id` and returns what was heard.
    std::vector<std::string> Hear(const std::string& id, int from, int n = 2) {
        heard.clear();
        for (int i = 0; i < n; ++i) MessageFactory::OnMessage2(Frame(id, from + i));
        return heard;
    }
    std::vector<std::string> heard;
    Listener a{"a", &heard, {}}, b{"b", &heard, {}};
};

using Heard = std::vector<std::string>;

TEST_F(SampleRouteTest, TheOnlyListenerHearsItsDeviceAndNoOther) {
    a.Join("D1");
    EXPECT_EQ(Hear("D1", 1), (Heard{"a:D1#1", "a:D1#2"}));
    EXPECT_EQ(Hear("D1", 3), (Heard{"a:D1#3", "a:D1#4"}));   // once learnt
    EXPECT_TRUE(Hear("D2", 1).empty());
}

TEST_F(SampleRouteTest, ASecondListenerUnderTheIdHearsToo) {
    a.Join("D1");
    Hear("D1", 1);
    std::vector<std::string> other;
    const EventManager::OnEvent watcher([&other](const EventManager::Param& p) {
        other.push_back(std::any_cast<const MotionSample&>(p.at(0))->deviceid());
    });
    EventManager::Instance().Register("D1", watcher);
    EXPECT_EQ(Hear("D1", 3), (Heard{"a:D1#3", "a:D1#4"}));
    EXPECT_EQ(other, (std::vector<std::string>{"D1", "D1"}));
    EventManager::Instance().UnRegister("D1", watcher);
    EXPECT_EQ(Hear("D1", 5), (Heard{"a:D1#5", "a:D1#6"}));
    EXPECT_EQ(other.size(), 2u);
}

TEST_F(SampleRouteTest, AListenerThatLeftHearsNothingAndItsSuccessorHearsAll) {
    a.Join("D1");
    Hear("D1", 1);
    a.Leave();
    EXPECT_TRUE(Hear("D1", 3).empty());
    b.Join("D1");
    EXPECT_EQ(Hear("D1", 5), (Heard{"b:D1#5", "b:D1#6"}));
    // The one that left detaching again does not take the successor's way.
    a.Leave();
    EXPECT_EQ(Hear("D1", 7), (Heard{"b:D1#7", "b:D1#8"}));
}

TEST_F(SampleRouteTest, ARemovedOrClearedRegistrationIsNotCalledStraight) {
    a.Join("D1");
    Hear("D1", 1);
    // Off the bus by someone else, still attached: the bus would not call it.
    EventManager::Instance().UnRegister("D1");
    EXPECT_TRUE(Hear("D1", 3).empty());
    // The id registered again by another listener: only that one hears.
    b.key = "D1";
    EventManager::Instance().Register("D1", b.Handler());
    EXPECT_EQ(Hear("D1", 5), (Heard{"b:D1#5", "b:D1#6"}));
    EventManager::Instance().RecycledAllEvent();
    EXPECT_TRUE(Hear("D1", 7).empty());
}

TEST_F(SampleRouteTest, ManyDevicesEachToItsOwn) {
    std::vector<Listener> cars;
    cars.reserve(300);
    for (int i = 0; i < 300; ++i) cars.push_back(Listener{"car" + std::to_string(i), &heard, {}});
    for (int i = 0; i < 300; ++i) cars[i].Join("DEV" + std::to_string(i));
    for (int round = 0; round < 2; ++round) {
        heard.clear();
        for (int i = 0; i < 300; ++i) MessageFactory::OnMessage2(Frame("DEV" + std::to_string(i), round));
        ASSERT_EQ(heard.size(), 300u);
        for (int i = 0; i < 300; ++i)
            EXPECT_EQ(heard[i], "car" + std::to_string(i) + ":DEV" + std::to_string(i) + "#" + std::to_string(round));
    }
    // An id too long for the table still arrives, through the bus.
    const std::string longId(MotionSampleBus::kMaxDirectKey + 1, 'L');
    a.Join(longId);
    EXPECT_EQ(Hear(longId, 1, 1), (Heard{"a:" + longId + "#1"}));
    for (Listener& car : cars) car.Leave();
}

}  // namespace
