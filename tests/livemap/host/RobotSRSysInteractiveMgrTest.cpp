/*
 * Plays host messages into the receiver and checks where each one lands: the map manager, the
 * detail panel, the shared session state, the event bus or the log. Most tests use the fixture's
 * Send, which delivers the message and runs a frame before the assertions. Event-bus results are
 * collected by a tap that listens for as long as it lives. Brake keys have their own fixture
 * because they are ignored unless a student is logged in.
 */
#include <any>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "foundation/EventManager.h"
#include "livemap/CarController.h"
#include "livemap/RobotBrakeDirectionEnumType.h"
#include "livemap/RobotEventType.h"
#include "tests/livemap/host/HostFixture.h"
#include "vehicle/decoder/RobotAppSRDataMgr.h"
#include "vehicle/decoder/RobotCarStateChangeType.h"

namespace {

using qorvi::Manager::EventManager;

// Records every send under one event-bus key.
class EventTap {
public:
    // Registration happens in the constructor body, after the members, listener_ included, have
    // been initialised.
    explicit EventTap(std::string key) : key_(std::move(key)) {
        EventManager::Instance().Register(key_, listener_);
    }
    // Unregistering with the same key and listener keeps the bus from calling into a destroyed
    // tap.
    ~EventTap() { EventManager::Instance().UnRegister(key_, listener_); }
    std::vector<EventManager::Param> sent;

private:
    std::string key_;
    // The lambda captures this, so a tap has to stay at the address where it was constructed; a
    // copy would hold a listener that writes into the original's list.
    EventManager::OnEvent listener_{[this](const EventManager::Param& p) { sent.push_back(p); }};
};

// The literal pins the name the host must address. The fixture created the object as "Receiver",
// so this also shows that the component's owner ends up with the expected name.
TEST_F(HostTest, ReceiverAnswersUnderItsSceneName) {
    EXPECT_EQ(receiver->Owner()->Name(), "RobotSRSysInteractive");
    EXPECT_EQ(receiver->DeviceUniqueIdentifier(), engine::SystemInfo::deviceUniqueIdentifier());
    EXPECT_EQ(receiver->Version(), engine::Application::version());
}

// The rows differ only in liveBroadcast: the number 1 and the text "1" both mean live, while "0",
// an empty text and a missing member do not.
struct StartCase {
    const char* name;
    const char* json;
    bool live;
};

class StartMessageTest : public HostTest, public testing::WithParamInterface<StartCase> {};

TEST_P(StartMessageTest, StoresTheIdsStartsTheChainAndReadsLiveBroadcast) {
    Send("OnSchoolConfigInfo", GetParam().json);
    EXPECT_EQ(map->coachId, "C7");
    EXPECT_EQ(map->singleDeviceID, "");
    EXPECT_EQ(AllState::_schoolId, "S9");  // set by the chain's start
    EXPECT_EQ(map->isLiveBroadcast, GetParam().live);
    // The fragment ends at "deviceid=" because robotId is empty in these rows.
    EXPECT_TRUE(log.Contains("coachId=C7,drivingSchoolId=S9,server_env=1,deviceid="));
}

INSTANTIATE_TEST_SUITE_P(
    Live, StartMessageTest,
    testing::Values(
        StartCase{"NumberOne", R"({"drivingSchoolId":"S9","coachId":"C7","server_env":1,"robotId":"","liveBroadcast":1})",
                  true},
        StartCase{"TextOne", R"({"drivingSchoolId":"S9","coachId":"C7","server_env":1,"robotId":"","liveBroadcast":"1"})",
                  true},
        StartCase{"Zero", R"({"drivingSchoolId":"S9","coachId":"C7","server_env":1,"robotId":"","liveBroadcast":"0"})",
                  false},
        StartCase{"Empty", R"({"drivingSchoolId":"S9","coachId":"C7","server_env":1,"robotId":"","liveBroadcast":""})",
                  false},
        StartCase{"Missing", R"({"drivingSchoolId":"S9","coachId":"C7","server_env":1,"robotId":""})", false}),
    [](const testing::TestParamInfo<StartCase>& i) { return std::string(i.param.name); });

TEST_F(HostTest, UnreadableStartMessageChangesNothing) {
    // A known value is planted first, so a handler that stored defaults after a failed parse would
    // be caught.
    map->coachId = "before";
    Send("OnSchoolConfigInfo", "{not json");
    EXPECT_EQ(map->coachId, "before");
    EXPECT_FALSE(log.Contains("驾校帐号进来了"));
}

TEST_F(HostTest, AppInfoIsStoredAndOnlyExactFormalIsProduction) {
    Send("RecvAppInfo", R"({"deviceID":"D42","version_code":"7","version_name":"2.1","server_env":"formal","hardware_ver":"H3"})");
    EXPECT_EQ(receiver->GetDeviceID(), "D42");
    EXPECT_EQ(receiver->GetVersionNum(), "2.1");
    EXPECT_EQ(receiver->_ServerEnv, 1);
    EXPECT_EQ(RobotSRSysInteractiveMgr::Hardware_ver(), "H3");
    EXPECT_TRUE(log.Contains("Varnok Tips:deviceID: D42 version_code: 7 _VersionNum: 2.1 _ServerEnv1"));

    // The comparison is case-sensitive: "Formal" turns _ServerEnv from the 1 left by the first
    // message back to 0.
    Send("RecvAppInfo", R"({"deviceID":"D43","server_env":"Formal"})");
    EXPECT_EQ(receiver->_ServerEnv, 0);

    // Malformed text must leave the previous message's D43 in place and echo the raw input in the
    // error log.
    Send("RecvAppInfo", "[1,2");
    EXPECT_EQ(receiver->GetDeviceID(), "D43");
    EXPECT_TRUE(log.Contains("Varnok Error Tips: Convert Json Error=[1,2"));
}

TEST_F(HostTest, NetworkMediaResumeAndBackgroundReachThePanel) {
    Send("OnNetworkStatusListener", R"({"networkStatus":"0"})");
    EXPECT_TRUE(panel->NetworkBannerShown());
    Send("OnNetworkStatusListener", R"({"networkStatus":1})");
    EXPECT_FALSE(panel->NetworkBannerShown());
    // Unreadable text is expected to be logged with its raw content; the same holds for the media
    // status message below.
    Send("OnNetworkStatusListener", "oops");
    EXPECT_TRUE(log.Contains("OnNetworkStatusListener Str= oops"));

    Send("OnMediaStreamStatus", R"({"mediaStreamStatus":"1"})");
    EXPECT_TRUE(panel->voiceState);
    // A readable status other than "1" counts as voice off, so "muted" needs no error.
    Send("OnMediaStreamStatus", R"({"mediaStreamStatus":"muted"})");
    EXPECT_FALSE(panel->voiceState);
    Send("OnMediaStreamStatus", "oops");
    EXPECT_TRUE(log.Contains("OnMediaStreamStatus Str= oops"));

    Send("OnResumePlayStream", "x");
    EXPECT_EQ(panel->needShowVideoState, 0);  // big map: nothing to fetch again
    AllState::_currentMap = ESenceInfo::smallMap;
    // Delivered without a frame: the panel's next frame takes the request.
    engine::HostReceiver::Deliver({RobotSRSysInteractiveMgr::kObjectName, "OnResumePlayStream", "x"});
    EXPECT_EQ(panel->needShowVideoState, 2);

    // "0" means the app went to the background and sets isPasue; "1" means it came back and clears
    // it.
    Send("IOSSwitchBackground", "0");
    EXPECT_TRUE(map->isPasue);
    EXPECT_TRUE(log.Contains("IOSSwitchBackground 是否切换后台：==> True"));
    Send("IOSSwitchBackground", "1");
    EXPECT_FALSE(map->isPasue);
}

TEST_F(HostTest, LiveStreamListReplacesThePairsOnlyForAnObjectOfTexts) {
    Send("OnGoLiveStreaming", R"({"score":"88","url":"rtmp://x"})");
    EXPECT_EQ(AllState::liveStreamingDic, (std::map<std::string, std::string>{{"score", "88"}, {"url", "rtmp://x"}}));
    // Neither an array root nor an object with a nested object as a value may replace the stored
    // pairs, so the score is still "88" afterwards.
    Send("OnGoLiveStreaming", "[1]");
    Send("OnGoLiveStreaming", R"({"score":{"a":1}})");
    EXPECT_EQ(AllState::liveStreamingDic.at("score"), "88");
}

TEST_F(HostTest, NetStateDownSendsTheNetworkEvent) {
    EventTap tap("RobotCarStateChangeType_NetworkStateChangeEvent");
    Send("RecvAndroidNetState", "1");
    EXPECT_TRUE(receiver->GetNetState());
    EXPECT_TRUE(tap.sent.empty());
    Send("RecvAndroidNetState", "0");
    EXPECT_FALSE(receiver->GetNetState());
    ASSERT_EQ(tap.sent.size(), 1u);
    // The payload must hold a std::string; any_cast throws on another type, which also fails the
    // test.
    EXPECT_EQ(std::any_cast<std::string>(tap.sent[0].at(0)), "0");
}

TEST_F(HostTest, CpuTypeSets64BitOnlyForArm64) {
    // The 32-bit name goes first, so the later true can only come from the arm64-v8a message.
    Send("GetCPUType", "armeabi-v7a");
    EXPECT_FALSE(map->is64);
    Send("GetCPUType", "arm64-v8a");
    EXPECT_TRUE(map->is64);
    EXPECT_TRUE(log.Contains("是否64位=True"));
}

TEST_F(HostTest, CallRoomMessagesAreTraced) {
    Send("ConnectRoomSuccess");
    EXPECT_TRUE(log.Contains("ConnectRoomSuccess"));
    Send("AndroidVPStreamCall", "ok");
    EXPECT_TRUE(log.Contains("AndroidVPStreamCall 房间创建是否成功状态：==> ok"));
    Send("GetCoachJoinRoomReq");
    EXPECT_TRUE(log.Contains("Start AudioCallReqConnect ID =" + engine::SystemInfo::deviceUniqueIdentifier()));
}

// The roster covers four cases: D1 is held and active, D2 is held but inactive, D3 has a scene
// object that the cars map does not hold, and D4 has only a record. Clearing must destroy the
// first three objects and cope with the absent fourth.
TEST_F(HostTest, ExitDestroysEveryHeldCarIncludingHiddenOnesAndStopsHostCalls) {
    auto* shown = engine::SceneObject::Create("D1")->AddComponent<CarController>();
    auto* hidden = engine::SceneObject::Create("D2")->AddComponent<CarController>();
    hidden->Owner()->SetActive(false);
    auto* unheld = engine::SceneObject::Create("D3");
    map->cars["D1"] = engine::Handle<CarController>(shown);
    map->cars["D2"] = engine::Handle<CarController>(hidden);
    for (const char* id : {"D1", "D2", "D3", "D4"}) {
        auto record = std::make_unique<StudentPageInfo>();
        record->Deviceid = id;
        AllState::StudentPage.Add(id, std::move(record));
    }
    // These handles test false once their object is destroyed, so they can be checked after the
    // exit, when the raw pointers must no longer be used.
    engine::Handle<engine::SceneObject> a(shown->Owner()), b(hidden->Owner()), c(unheld);
    AllState::_currentMap = ESenceInfo::smallMap;
    AllState::_currentStudentDeviceID = "D1";

    Send("RobotExitClear");
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_FALSE(c);  // found by name from the roster
    EXPECT_TRUE(map->cars.empty());
    EXPECT_EQ(AllState::StudentPage.Count(), 0u);
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::bigMap);
    EXPECT_EQ(AllState::_currentStudentDeviceID, "");
    EXPECT_TRUE(UpdateInfomation::isQuit);
    EXPECT_NE(RobotSRSysInteractiveMgr::async, nullptr);
    EXPECT_TRUE(log.Contains("重置场景"));

    // The exit set the quit flag, so a bridge call that normally reaches Android must now be
    // dropped.
    NativeBridgeHelper::ShowMapView();
    EXPECT_TRUE(host->Calls().empty());
}

TEST_F(HostTest, ExitWithAnEmptyRosterStillLoadsTheFinalSceneAndQuits) {
    // async is static and may still hold an operation from an earlier test; resetting it makes the
    // non-null check prove that this exit started a load.
    RobotSRSysInteractiveMgr::async.reset();
    Send("RobotExitClear");
    EXPECT_NE(RobotSRSysInteractiveMgr::async, nullptr);
    EXPECT_TRUE(UpdateInfomation::isQuit);
}

// Logs a student in for each test and out again afterwards, because that state lives in a
// singleton shared with other tests. Both taps are members, so they are listening before the test
// body sends its first key.
class BrakeKeyTest : public HostTest {
protected:
    BrakeKeyTest() { RobotAppSRDataMgr::Instance()->SetIsStuLogin(true); }
    ~BrakeKeyTest() override { RobotAppSRDataMgr::Instance()->SetIsStuLogin(false); }
    // Turns the recorded start events into directions in the order sent; an event with an empty
    // payload or another type throws and fails the test.
    std::vector<RobotBrakeDirectionEnumType> Directions() const {
        std::vector<RobotBrakeDirectionEnumType> out;
        for (const auto& p : start.sent) out.push_back(std::any_cast<RobotBrakeDirectionEnumType>(p.at(0)));
        return out;
    }
    EventTap start{"RobotEventType_OnBrakeStartEvent"};
    EventTap close{"RobotEventType_OnCloseGlobalCarStateChangeEvent"};
};

// While brakeOpen is set, further event keys are swallowed. FL,2 opens and records DIR_FRONT_LEFT,
// BM,3 is then ignored without a log line, and $BRAKE_STATUS=1 closes the brake so that BM,5 can
// open it again.
TEST_F(BrakeKeyTest, OneEventUntilTheBrakeIsReleased) {
    using D = RobotBrakeDirectionEnumType;
    Send("GetBreakCommondKey", "$EVENT=FL,2");
    Send("GetBreakCommondKey", "$EVENT=BM,3");
    EXPECT_EQ(Directions(), (std::vector<D>{D::DIR_FRONT_LEFT}));
    EXPECT_TRUE(receiver->brakeOpen);
    EXPECT_TRUE(log.Contains("VarnokBreakSys Tips:前左目标刹车=$EVENT=FL,2"));
    EXPECT_FALSE(log.Contains("后向中目标刹车"));

    Send("GetBreakCommondKey", "$BRAKE_STATUS=1");
    ASSERT_EQ(close.sent.size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(close.sent[0].at(0)), "close");
    EXPECT_FALSE(receiver->brakeOpen);
    Send("GetBreakCommondKey", "$EVENT=BM,5");
    // The release adds a NONE between the two real directions, so a listener sees three start
    // events for two accepted brake keys.
    EXPECT_EQ(Directions(), (std::vector<D>{D::DIR_FRONT_LEFT, D::NONE, D::DIR_BACK_RIGHT}));
}

// Keys paired with nullopt open the brake without sending a direction. The number matters as well
// as the letters: BM,3 and BM,4 give DIR_BACK_CENTER, but BM,5 gives DIR_BACK_RIGHT.
TEST_F(BrakeKeyTest, EveryKeyOpensWithItsDirection) {
    using D = RobotBrakeDirectionEnumType;
    const std::pair<const char*, std::optional<D>> keys[] = {
        {"$BRAKE_STATUS=2", std::nullopt},        {"$EVENT=HA", std::nullopt},
        {"$EVENT=HS", std::nullopt},              {"$EVENT=FL,2", D::DIR_FRONT_LEFT},
        {"$EVENT=FM,3", D::DIR_FRONT_CENTER},     {"$EVENT=FM,4", D::DIR_FRONT_CENTER},
        {"$EVENT=FR,5", D::DIR_FRONT_RIGHT},      {"$EVENT=BL,2", D::DIR_BACK_LEFT},
        {"$EVENT=BM,3", D::DIR_BACK_CENTER},      {"$EVENT=BM,4", D::DIR_BACK_CENTER},
        {"$EVENT=BM,5", D::DIR_BACK_RIGHT},
    };
    for (const auto& [key, direction] : keys) {
        // Both resets are needed on each pass: an open brake would swallow the next key, and old
        // events would remain in the compared list.
        start.sent.clear();
        receiver->brakeOpen = false;
        Send("GetBreakCommondKey", key);
        EXPECT_TRUE(receiver->brakeOpen) << key;
        if (direction)
            EXPECT_EQ(Directions(), (std::vector<D>{*direction})) << key;
        else
            EXPECT_TRUE(start.sent.empty()) << key;
    }
    // An unknown event must not open the brake, so the flag is cleared first to make the check
    // count.
    receiver->brakeOpen = false;
    Send("GetBreakCommondKey", "$EVENT=XX");
    EXPECT_FALSE(receiver->brakeOpen);
}

TEST_F(BrakeKeyTest, IgnoredWithoutALoggedInStudent) {
    // Undoes the login made by the fixture's constructor; the key used here would otherwise open
    // the brake and send DIR_FRONT_LEFT.
    RobotAppSRDataMgr::Instance()->SetIsStuLogin(false);
    Send("GetBreakCommondKey", "$EVENT=FL,2");
    EXPECT_FALSE(receiver->brakeOpen);
    EXPECT_TRUE(start.sent.empty());
}

TEST_F(HostTest, AudioCallbacksAndMikeState) {
    Send("SynthesizerAudioCallBack", "/nonexistent/voice.mp3");
    EXPECT_EQ(log.Count("语音合成成功但是文件丢失"), 1u);
    const std::string file = (std::filesystem::temp_directory_path() / "gs_host_voice.mp3").string();
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // message is sent. One byte is enough, as the test is about the file's presence, not its
    // audio.
    std::ofstream(file) << "x";
    Send("SynthesizerAudioCallBack", file);
    // The count stays at 1 from the missing path above, which shows that an existing file adds no
    // second message.
    EXPECT_EQ(log.Count("语音合成成功但是文件丢失"), 1u);
    std::filesystem::remove(file);

    std::string got;
    receiver->AudioCallBack = [&](const std::string& t) { got = t; };
    Send("RecvAudioCallBack", "done");
    EXPECT_EQ(got, "done");

    Send("RecvCamera2MikeState", "1,0");
    EXPECT_FALSE(log.Contains("RecvCamera2MikeState invalid"));
    // One value without a comma is too short; the pair "1,0" just before it is accepted without
    // the invalid message.
    Send("RecvCamera2MikeState", "1");
    EXPECT_TRUE(log.Contains("Varnok Tips:RecvCamera2MikeState invalid  stateStr"));
}

TEST_F(HostTest, CarStateFrameGoesToTheDecoderWithoutEscaping) {
    // The text is not a valid frame, yet the receiver's own error line must not appear.
    Send("RecvSRGroupDataStr", "not,a,frame");
    EXPECT_FALSE(log.Contains("Varnok ErrorTips: RecvSRGroupDataStr Error"));
}

// These messages have no effect beyond their trace line, and the final check confirms that none of
// them calls back to the host. The first expected text ends in "r1" because that handler logs its
// argument.
TEST_F(HostTest, LegacyCallMessagesOnlyLog) {
    const std::pair<const char*, const char*> messages[] = {
        {"LearnerRoomNoExists", "没有创建房间JsonStr=r1"},
        {"LearnerNoCall", "老版学员未接听,不应该走此函数"},
        {"BusyByReceiver", "老版学员忙,不应该走此函数"},
        {"StudentCallInput", "老版学员呼叫,不应该走此函数"},
        {"OnNotifyAnswerStatus", "老版大屏已接听，不应该走此函数"},
        {"LearnerHangUp", "老版学员挂电话,不应该走此函数"},
        {"OnCoachHangup", "老版学员确认接听,不应该走此函数 OnCoachHangup"},
        {"LearnerConfirmAgree", "老版学员确认接听,不应该走此函数"},
        {"OnStartCallRobot", "老版拨打电话，不应该调此函数"},
        {"RobotHangUpAndDisconnect", "RobotHangUpAndDisconnect"},
    };
    for (const auto& [method, text] : messages) {
        // Clearing on each pass stops a text logged by an earlier message from satisfying this
        // one.
        log.Clear();
        Send(method, "r1");
        EXPECT_TRUE(log.Contains(text)) << method;
    }
    // These four need not log anything; the check only requires that no line reports the message
    // as dropped.
    for (const char* quiet : {"RecSROriginStr", "OnCoachJoinRoom", "TrackReviewBack", "TestRoad"}) {
        log.Clear();
        Send(quiet, "r1");
        EXPECT_FALSE(log.Contains("dropped")) << quiet << log.All();
    }
    EXPECT_TRUE(host->Calls().empty());
}

}  // namespace
