// Motion samples through the dispatcher when listeners keep them: each kept
// sample stays exactly the frame it came from, while later frames arrive,
// after it is let go and its record decodes another frame, and when a
// listener dispatches a frame itself.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "net/MotionSample.h"
#include "devicesim/ServiceScenario.h"
#include "engine/app/Log.h"
#include "foundation/EventManager.h"
#include "net/MessageFactory.h"
#include "protocol/Smartdevice.pb.h"

namespace {

using devicesim::ServiceScenario;
using qorvi::Manager::EventManager;

// Builds the frame for one sample. n goes into both the timestamp and x, so a kept sample can be
// traced to its frame: n = 100 gives 1100 and x = 100. With full false the other fields stay
// unset, so anything found in them later must come from an earlier sample.
std::string Sample(const std::string& id, int n, bool full) {
    RobotMotionTrailResult s;
    s.set_deviceid(id);
    s.set_timestamp(1000 + n);
    s.set_pos(R"({"x":)" + std::to_string(n) + R"(,"y":0,"z":0})");
    if (full) {
        s.set_rot(R"({"x":0,"y":0,"z":0,"w":1})");
        s.set_info(R"({"CurCarSpeed":12.5,"GearsType":2})");
        s.set_signal(R"({"s22":"113.2644","s23":"23.1291","s1":"1"})");
        s.set_jxid("school-0001");
        s.set_trainid(77);
    }
    return ServiceScenario::Frame(SmartDeviceType::RobotMotionTrailResult, s);
}

class SampleDispatchTest : public testing::Test {
protected:
    SampleDispatchTest() {
        engine::Log::SetStderr(false);
        // Both ids feed the same list, so kept shows the order of arrival across devices. The
        // handlers capture this, which is why the destructor must unregister them.
        for (const char* id : {"A", "B"})
            EventManager::Instance().Register(id, EventManager::OnEvent([this](const EventManager::Param& p) {
                // Copied out by value, so the list holds on to the sample after the dispatch has
                // returned.
                kept.push_back(std::any_cast<MotionSample>(p.at(0)));
                // Called after the push, so a hook that looks at kept.size() already counts the
                // current sample.
                if (onSample) onSample();
            }));
    }
    ~SampleDispatchTest() override {
        EventManager::Instance().UnRegister("A");
        EventManager::Instance().UnRegister("B");
    }
    std::vector<MotionSample> kept;
    std::function<void()> onSample;
};

TEST_F(SampleDispatchTest, KeptSamplesStayTheirFrames) {
    // Repeated so that full samples also follow sparse ones, and records are taken up again more
    // than once.
    for (int round = 0; round < 3; ++round) {
        // Full samples, let go; then sparse ones into the same records.
        for (int n = 0; n < 40; ++n) MessageFactory::OnMessage2(Sample(n % 2 ? "A" : "B", n, true));
        ASSERT_EQ(kept.size(), 40u);
        // Lets go of the 40 full samples, so their records are free for the sparse frames that
        // follow. A record not emptied in between would show its old signal, info or trainid
        // below.
        kept.clear();
        for (int n = 0; n < 40; ++n) MessageFactory::OnMessage2(Sample("A", 100 + n, false));
        ASSERT_EQ(kept.size(), 40u);
        // Checked only after all 40 have arrived: a sample that shared its record with a later one
        // would show that one's timestamp, for example 1139 instead of 1100 for the first.
        for (int n = 0; n < 40; ++n) {
            const RobotMotionTrailResult& s = *kept[n];
            EXPECT_EQ(s.deviceid(), "A");
            EXPECT_EQ(s.timestamp(), 1100 + n);
            EXPECT_EQ(s.pos(), R"({"x":)" + std::to_string(100 + n) + R"(,"y":0,"z":0})");
            EXPECT_EQ(s.signal(), "") << "nothing left from an earlier frame";
            EXPECT_EQ(s.info(), "");
            EXPECT_EQ(s.trainid(), 0);
        }
        kept.clear();
    }
}

TEST_F(SampleDispatchTest, AListenerThatDispatchesAFrameItself) {
    // The size check stops the recursion. The frame for A makes the size 1 and sends B from inside
    // the handler. B makes it 2, so nothing more is sent.
    onSample = [this] {
        if (kept.size() == 1) MessageFactory::OnMessage2(Sample("B", 2, true));
    };
    MessageFactory::OnMessage2(Sample("A", 1, true));
    onSample = nullptr;
    ASSERT_EQ(kept.size(), 2u);
    // A was pushed before B was decoded, so it comes first and must still read 1001 after the
    // nested dispatch.
    EXPECT_EQ(kept[0]->deviceid(), "A");
    EXPECT_EQ(kept[0]->timestamp(), 1001);
    EXPECT_EQ(kept[1]->deviceid(), "B");
    EXPECT_EQ(kept[1]->timestamp(), 1002);
    // Other kinds between samples are still told apart.
    MessageFactory::OnMessage2(ServiceScenario::Frame(SmartDeviceType::StudentPageInfoMessage, StudentPageInfoMessage()));
    // msgType is static and shows the last message handled, so it has to follow the change to
    // another kind and back to samples.
    EXPECT_EQ(MessageFactory::msgType, SmartDeviceType::StudentPageInfoMessage);
    MessageFactory::OnMessage2(Sample("A", 3, false));
    EXPECT_EQ(MessageFactory::msgType, SmartDeviceType::RobotMotionTrailResult);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[2]->timestamp(), 1003);
}

}  // namespace
