/*
 * Runs the outgoing bridge functions against one table of expectations under Android, iOS, live
 * broadcast and the quit flag. Each parameterised test gets a new fixture, invokes the row's
 * callable, then compares the host's recorded calls or the captured log with the row. Separate
 * tests cover another platform, a missing channel, keeping passwords out of the log, the two exit
 * paths and the audio status JSON.
 */
#include <functional>
#include <optional>
#include <string>

#include "livemap/AudioStatus.h"
#include "foundation/JsonHelper.h"
#include "tests/livemap/host/HostFixture.h"

namespace {

struct BridgeCall {
    const char* name;
    std::function<void()> call;
    const char* androidMethod;          // nullptr: no Android call
    std::optional<std::string> arg;     // the Android argument
    const char* iosEnvelope;            // the iOS log fragment; nullptr: nothing on iOS
    // True when the call must vanish, log output included, while the map's isLiveBroadcast is set.
    bool skippedInLive;
};

// An iOS envelope has two spaces before "data:" and one after the argument, so a call without an
// argument, such as BackPressed, ends in "data: ". A row with a null androidMethod and a null
// iosEnvelope expects silence on both platforms.
const BridgeCall kCalls[] = {
    {"PlayAndroidVideo", [] { NativeBridgeHelper::PlayAndroidVideo("{\"a\":1}"); }, "PlayMediaStream",
     "{\"a\":1}", "method:01  data:{\"a\":1} ", false},
    {"SwitchAudio", [] { NativeBridgeHelper::SwitchAudio("true"); }, "SwitchAudio", "true",
     "method:02  data:true ", false},
    {"onRealPlayAudioStatus", [] { NativeBridgeHelper::onRealPlayAudioStatus("{\"status\":\"1\"}"); },
     "onRealPlayAudioStatus", "{\"status\":\"1\"}", "method:03  data:{\"status\":\"1\"} ", false},
    {"BackPressed", [] { NativeBridgeHelper::BackPressed(); }, "BackPressed", std::nullopt, "method:04  data: ",
     true},
    {"OnDataBuriedPoint", [] { NativeBridgeHelper::OnDataBuriedPoint("{\"e\":2}"); }, "OnDataBuriedPoint",
     "{\"e\":2}", "method:05  data:{\"e\":2} ", true},
    {"OnGetStartTime", [] { NativeBridgeHelper::OnGetStartTime("-1"); }, "OnGetStartTime", "-1",
     "method:08  data:-1 ", true},
    {"createRoomConfigInfo", [] { NativeBridgeHelper::createRoomConfigInfo("r9"); }, "createRoomConfigInfo", "r9",
     "method:09  data:r9 ", false},
    {"screenHangUpAndDisconnect", [] { NativeBridgeHelper::screenHangUpAndDisconnect(); },
     "screenHangUpAndDisconnect", std::nullopt, "method:10  data: ", false},
    {"ShowMapView", [] { NativeBridgeHelper::ShowMapView(); }, "hideSplash", std::nullopt, nullptr, false},
    {"OnAnswer", [] { NativeBridgeHelper::OnAnswer("x"); }, "OnAnswer", "x", nullptr, false},
    {"OnResettingSuccess", [] { NativeBridgeHelper::OnResettingSuccess(); }, "OnResettingSuccess", std::nullopt,
     nullptr, false},
    {"OnRealTimeVehicleInfo", [] { NativeBridgeHelper::OnRealTimeVehicleInfo("v"); }, nullptr, std::nullopt, nullptr,
     false},
};

class BridgeTest : public HostTest, public testing::WithParamInterface<BridgeCall> {};

TEST_P(BridgeTest, AndroidCallsTheActivityMethod) {
    GetParam().call();
    auto calls = host->Calls();
    if (!GetParam().androidMethod) {
        EXPECT_TRUE(calls.empty());
        return;
    }
    // ASSERT stops the test on a wrong count, because the next lines index calls[0]. A nullopt
    // argument differs from an empty string, so BackPressed must pass no argument at all.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, GetParam().androidMethod);
    EXPECT_EQ(calls[0].arg, GetParam().arg);
}

TEST_P(BridgeTest, IosOnlyLogsTheEnvelope) {
    engine::Application::SetPlatform(engine::RuntimePlatform::IPhonePlayer);
    GetParam().call();
    EXPECT_TRUE(host->Calls().empty());
    if (GetParam().iosEnvelope)
        EXPECT_TRUE(log.Contains(std::string("与ios交互   ") + GetParam().iosEnvelope)) << log.All();
    else
        EXPECT_FALSE(log.Contains("与ios交互"));
}

TEST_P(BridgeTest, LiveBroadcastSkipsOnlyTheMarkedCallsWithoutALog) {
    map->isLiveBroadcast = true;
    // Drops whatever fixture setup logged, so the empty-log check sees only this call's output.
    log.Clear();
    GetParam().call();
    if (GetParam().skippedInLive) {
        EXPECT_TRUE(host->Calls().empty());
        EXPECT_TRUE(log.Lines().empty()) << log.All();
    } else {
        // Unmarked rows are checked by count alone: one call for SwitchAudio, none for
        // OnRealTimeVehicleInfo, which has no Android method.
        EXPECT_EQ(host->Calls().size(), GetParam().androidMethod ? 1u : 0u);
    }
}

TEST_P(BridgeTest, NothingReachesTheHostAfterTheQuitFlag) {
    UpdateInfomation::isQuit = true;
    GetParam().call();
    EXPECT_TRUE(host->Calls().empty());
}

// The row name becomes part of the test name, so a new row needs a unique one made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Calls, BridgeTest, testing::ValuesIn(kCalls),
                         [](const testing::TestParamInfo<BridgeCall>& i) { return std::string(i.param.name); });

TEST_F(HostTest, OtherPlatformsMakeNoCallAndNoEnvelope) {
    engine::Application::SetPlatform(engine::RuntimePlatform::WindowsPlayer);
    for (const BridgeCall& c : kCalls) c.call();
    EXPECT_TRUE(host->Calls().empty());
    EXPECT_FALSE(log.Contains("与ios交互"));
}

TEST_F(HostTest, StreamRequestPasswordNeverReachesTheLog) {
    // iOS is the platform whose envelope writes the argument to the log. The method:01 check
    // proves that a line was written, so the two absence checks cannot pass merely because the log
    // is empty.
    engine::Application::SetPlatform(engine::RuntimePlatform::IPhonePlayer);
    NativeBridgeHelper::PlayAndroidVideo(R"({"ip":"10.0.0.2","password":"s3cret!","ipPassword":"p4ss"})");
    EXPECT_TRUE(log.Contains("method:01")) << log.All();
    EXPECT_FALSE(log.Contains("s3cret!"));
    EXPECT_FALSE(log.Contains("p4ss"));
}

TEST_F(HostTest, MissingHostLogsAndCallsNothing) {
    engine::HostChannel::Install(nullptr);
    NativeBridgeHelper::ShowMapView();
    EXPECT_TRUE(log.Contains("创建_currentActivityObj失败"));
    // The fixture still owns the uninstalled channel, so its call list can be read to show that
    // nothing was sent.
    EXPECT_TRUE(host->Calls().empty());
}

TEST_F(HostTest, AndroidExitSendsAnEmptyJsonTextAndQuits) {
    // The quit request is process-wide: it is cleared first so that the later check is meaningful,
    // and again at the end for other tests.
    engine::Application::ClearQuit();
    NativeBridgeHelper::ConfirmExitFenrowCoach();
    ASSERT_EQ(host->Calls().size(), 1u);
    EXPECT_EQ(host->Calls()[0].method, "ConfirmExitFenrowCoach");
    // The argument is two quote characters, the JSON text of an empty string, not a missing or
    // empty argument.
    EXPECT_EQ(host->Calls()[0].arg, std::optional<std::string>("\"\""));
    EXPECT_TRUE(engine::Application::quitRequested());
    engine::Application::ClearQuit();
}

TEST_F(HostTest, IosExitClearsTheSessionAndSetsTheQuitFlag) {
    engine::Application::SetPlatform(engine::RuntimePlatform::IPhonePlayer);
    // Each value starts away from its expected end state so that the clearing shows: smallMap must
    // become bigMap, "D1" must become empty and the single record must go.
    AllState::_currentMap = ESenceInfo::smallMap;
    AllState::_currentStudentDeviceID = "D1";
    auto record = std::make_unique<StudentPageInfo>();
    record->Deviceid = "D1";
    AllState::StudentPage.Add("D1", std::move(record));
    NativeBridgeHelper::ConfirmExitFenrowCoach();
    EXPECT_TRUE(log.Contains("method:06  data: "));
    EXPECT_TRUE(host->Calls().empty());
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::bigMap);
    EXPECT_EQ(AllState::_currentStudentDeviceID, "");
    EXPECT_EQ(AllState::StudentPage.Count(), 0u);
    EXPECT_TRUE(UpdateInfomation::isQuit);
}

TEST(AudioStatusTest, WritesTheStatusMember) {
    EXPECT_EQ(JsonHelper::ToJsonStr(AudioStatus("1")), R"({"status":"1"})");
    EXPECT_EQ(AudioStatus().status, "");
}

}  // namespace
