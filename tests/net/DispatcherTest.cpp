// The frame dispatcher and the roster handlers, fed with frames as the
// receive thread queues them.
#include <any>
#include <stdexcept>

#include "net/MotionSample.h"
#include "devicesim/ServiceScenario.h"
#include "panels/ClickBtnNew.h"
#include "panels/SetMessageToText.h"
#include "tests/net/NetFixture.h"

namespace {

using devicesim::ServiceScenario;

// Builds one roster entry. The camera password contains the id, so a test can both search the log
// for the common prefix and check the exact value on a record.
StudentPageInfoMessage Entry(const std::string& id, const std::string& name = "张三", const std::string& user = "U1") {
    StudentPageInfoMessage e;
    e.set_deviceid(id);
    e.set_stuname(name);
    e.set_userid(user);
    e.set_carnumber("粤A" + id);
    e.set_ippassword("cam-secret-" + id);
    return e;
}

// Full roster frame, with the entries in the order of the ids.
std::string Roster(std::initializer_list<std::string> ids) {
    WebCarPageInfoResultMessage m;
    for (const auto& id : ids) *m.add_studentpageinfo() = Entry(id);
    return ServiceScenario::Frame(SmartDeviceType::WebCarPageInfoResult, m);
}

// Logon notice, which takes whole entries so that a test can vary the name and user of each.
std::string Logon(std::initializer_list<StudentPageInfoMessage> entries) {
    NotifyWebDeviceLogonResultMessage m;
    for (const auto& e : entries) *m.add_studentpageinfo() = e;
    return ServiceScenario::Frame(SmartDeviceType::NotifyWebDeviceLogonResult, m);
}

// An empty user is a case of its own for the logout handler, so both fields are always set by the
// caller.
std::string Logout(const std::string& id, const std::string& user) {
    NotifyWebDeviceLogoutResultMessage m;
    m.set_deviceid(id);
    m.set_userid(user);
    return ServiceScenario::Frame(SmartDeviceType::NotifyWebDeviceLogoutResult, m);
}

std::string Brake(const std::string& id, int code) {
    SystemBreakResultResp m;
    m.set_deviceid(id);
    m.set_instructioncode(code);
    return ServiceScenario::Frame(SmartDeviceType::SmartDeviceBreakResultResp, m);
}

// Wraps any type name and payload in an envelope, which lets tests send kinds nobody handles and
// payloads that do not parse.
std::string Raw(const std::string& msgType, const std::string& payload) {
    TwinkleMessage t;
    t.set_msgtype(msgType);
    t.set_bytesdata(payload);
    return t.SerializeAsString();
}

// Provides the map, panel, button and record objects that the handlers act on. Feed puts a frame
// in as the receive side would, and Dispatch then handles everything queued on the calling thread.
class DispatcherTest : public NetTest {
protected:
    DispatcherTest() {
        map = AddMap();
        panel = AddPanel();
        button = panel->Owner()->AddComponent<ClickBtnNew>();
        // The panel has to know its button before a brake result can mark it for redrawing.
        panel->mClickBtnNew = button;
        records = engine::SceneObject::Create("Records")->AddComponent<SetMessageToText>();
        loop.Step(0.01f);   // Start of the record panel
    }
public:
    // Public because the interactive cases reach into the fixture from plain lambdas.
    void Feed(const std::string& frame) { MessageFactory::OnMessage(frame); }
    void Dispatch() { MessageFactory::DrainQueue(); }
    // Sets the selection directly in the shared state, without going through the interface.
    void Select(const std::string& id) {
        AllState::_currentStudentDeviceID = id;
        AllState::_currentMap = ESenceInfo::smallMap;
    }

    WebGlMger* map = nullptr;
    UpdateInfomation* panel = nullptr;
    ClickBtnNew* button = nullptr;
    SetMessageToText* records = nullptr;
};

TEST_F(DispatcherTest, FullRosterFillsRecordsAndTheRemovalList) {
    Feed(Roster({"A", "B"}));
    Dispatch();
    ASSERT_EQ(AllState::StudentPage.Count(), 2u);
    EXPECT_EQ(map->_isLoging, 1);
    StudentPageInfo* a = AllState::StudentPage.Find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->StuName, "张三");
    EXPECT_EQ(a->carState, ECarState::onLine_Student);
    // Given a value other than none so that the reset by the next roster can be seen.
    a->callState = NewECallState::call;

    // A is missing this time: it goes on the removal list, but its record stays until something
    // else removes it, so three keys remain.
    Feed(Roster({"B", "C"}));
    Dispatch();
    EXPECT_EQ(AllState::StudentPage.Keys(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(WebCarPageInfoResult::NeedDeleteStudentList, std::vector<std::string>{"A"});
    EXPECT_EQ(AllState::StudentPage.Find("A")->callState, NewECallState::none);   // every call state reset
}

TEST_F(DispatcherTest, SingleDeviceModeTakesOnlyThatDevice) {
    // A marker entry: if it survives, the handler did not rebuild the list.
    WebCarPageInfoResult::NeedDeleteStudentList = {"old"};
    map->singleDeviceID = "B";
    Feed(Roster({"A", "B", "C"}));
    Dispatch();
    EXPECT_EQ(AllState::StudentPage.Keys(), std::vector<std::string>{"B"});
    EXPECT_EQ(WebCarPageInfoResult::NeedDeleteStudentList, std::vector<std::string>{"old"});   // stopped early

    // B already has a record now, so the handler runs to the end. The rebuilt list loses "old",
    // and A and C are not added.
    Feed(Roster({"A", "B", "C"}));   // known now: updated, others dropped, list rebuilt
    Dispatch();
    EXPECT_EQ(AllState::StudentPage.Keys(), std::vector<std::string>{"B"});
    EXPECT_TRUE(WebCarPageInfoResult::NeedDeleteStudentList.empty());
}

TEST_F(DispatcherTest, LogonNoticeReplacesAKnownRecordAndIgnoresTheRestOfTheNotice) {
    Feed(Roster({"A"}));
    Dispatch();
    // The notice carries no area, so this value can only disappear if the record is replaced
    // rather than updated.
    AllState::StudentPage.Find("A")->areaId = "area-2";
    // A is known and comes first, which ends the handling; Z is never added.
    Feed(Logon({Entry("A", "新名字"), Entry("Z")}));
    Dispatch();
    ASSERT_EQ(AllState::StudentPage.Count(), 1u);
    EXPECT_EQ(AllState::StudentPage.Find("A")->StuName, "新名字");
    EXPECT_EQ(AllState::StudentPage.Find("A")->areaId, "");   // a fresh record

    // Neither device is known, so both are added. The empty name of Z is shown as the "not logged
    // in" text.
    Feed(Logon({Entry("Y"), Entry("Z", "", "")}));
    Dispatch();
    EXPECT_EQ(AllState::StudentPage.Keys(), (std::vector<std::string>{"A", "Y", "Z"}));
    EXPECT_EQ(AllState::StudentPage.Find("Z")->StuName, "未登录");
}

TEST_F(DispatcherTest, LogoutNoticesOfKnownDevicesOnly) {
    Feed(Roster({"A"}));
    // Queued behind the roster and handled in the same drain, so by then A is known and "nobody"
    // is not.
    Feed(Logout("nobody", "U9"));
    Dispatch();
    EXPECT_EQ(map->_logOutState, 0);
    Feed(Logout("A", "U1"));
    Dispatch();
    EXPECT_EQ(map->_logOutState, 1);
    EXPECT_EQ(AllState::_logOutStudent.deviceId, "A");
    EXPECT_EQ(AllState::_logOutStudent.userId, "U1");
    // The state depends on the user id: 1 when the notice names a user, 2 when it is empty.
    Feed(Logout("A", ""));
    Dispatch();
    EXPECT_EQ(map->_logOutState, 2);
}

// A result code and the brake state the record must end in.
struct BrakeCase {
    int code;
    EBreakState state;
};
// Uses WithParamInterface because DispatcherTest already brings the test base class; TestWithParam
// would add a second one.
class BrakeResultTest : public DispatcherTest, public testing::WithParamInterface<BrakeCase> {};

TEST_P(BrakeResultTest, SetsTheRecordAndRedrawsTheSelectedButton) {
    Feed(Roster({"A"}));
    Dispatch();
    Select("A");
    // Starting from Breaking makes every code a visible change, including those that end in none.
    AllState::StudentPage.Find("A")->breakStatus = EBreakState::Breaking;
    Feed(Brake("A", GetParam().code));
    Dispatch();
    EXPECT_EQ(AllState::StudentPage.Find("A")->breakStatus, GetParam().state);
    EXPECT_EQ(AllState::_breakStudent, "A");
    // The redraw is expected because the device is the selected one.
    EXPECT_TRUE(button->needRefush);
}

INSTANTIATE_TEST_SUITE_P(Codes, BrakeResultTest,
                         testing::Values(BrakeCase{1, EBreakState::onBreak}, BrakeCase{2, EBreakState::none},
                                         BrakeCase{3, EBreakState::none}));

// Each interactive kind with what it changes; live-broadcast mode drops all
// of them, single-device mode drops them for other devices.
struct InteractiveCase {
    // frame builds the message for a given device, and acted looks for its effect afterwards.
    // singleDeviceFilter is false for a kind that is still handled when it comes from a device
    // other than the single one.
    const char* name;
    bool singleDeviceFilter;
    std::function<std::string(const std::string& device)> frame;
    std::function<bool(DispatcherTest&)> acted;
};

std::vector<InteractiveCase> InteractiveCases() {
    return {
        {"call", true,
         [](const std::string& d) {
             RobotCallReqMessage m;
             m.set_deviceid(d);
             m.set_stuname("张三");
             return ServiceScenario::Frame(SmartDeviceType::RobotCallReqMessage, m);
         },
         [](DispatcherTest&) { return !AllState::callCoach.empty() && UpdateInfomation::Instance->isCallcoach; }},
        {"brake", true, [](const std::string& d) { return Brake(d, 1); },
         [](DispatcherTest&) { return AllState::StudentPage.Find("A")->breakStatus == EBreakState::onBreak; }},
        {"course", true,
         [](const std::string& d) {
             RobotTrainingCourseRespMessage m;
             m.set_deviceid(d);
             m.set_coursephase("JQRQXXS");
             return ServiceScenario::Frame(SmartDeviceType::RobotTrainingCourseRespMessage, m);
         },
         [](DispatcherTest&) { return AllState::StudentPage.Find("A")->Phase == "JQRQXXS"; }},
        {"error", false,
         [](const std::string& d) {
             PhoneErrorCourseInfoResultMessage m;
             m.set_deviceid(d);
             m.set_errdesc("车身出线");
             return ServiceScenario::Frame(SmartDeviceType::PhoneErrorCourseInfoResult, m);
         },
         [](DispatcherTest& t) {
             return AllState::StudentPage.Find("A")->currentStudentWrongDate == "车身出线" && t.records->_isWrongDate;
         }},
        {"callSignal", true,
         [](const std::string& d) {
             ScreenAviResp m;
             m.set_deviceid(d);
             m.set_msgcode("r2");   // a code the call machine only records
             return ServiceScenario::Frame(SmartDeviceType::ScreenAviResp, m);
         },
         [](DispatcherTest&) { return UpdateInfomation::Instance->ServerCallStr == "r2"; }},
    };
}

TEST_F(DispatcherTest, InteractiveKindsActAndLiveBroadcastOrOtherDevicesDropThem) {
    for (const auto& c : InteractiveCases()) {
        // Every kind runs in all three modes, so one kind's effect must not be left over for the
        // next round.
        for (int mode = 0; mode < 3; ++mode) {   // 0 normal, 1 live broadcast, 2 single device "B"
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            ResetSession();
            // Put back by hand, since acted reads these flags and an old value would count as an
            // effect.
            panel->isCallcoach = false;
            panel->ServerCallStr.reset();
            records->_isWrongDate = false;
            map->isLiveBroadcast = mode == 1;
            map->singleDeviceID = mode == 2 ? "B" : "";
            // The record is added directly: in mode 2 a roster would take only device B, and the
            // checks need A.
            AllState::StudentPage.Add("A", std::make_unique<StudentPageInfo>());
            AllState::StudentPage.Find("A")->Deviceid = "A";
            Select("A");
            Feed(c.frame("A"));
            Dispatch();
            // In mode 2 the frame comes from A while B is the single device, so "call" expects
            // false and "error" expects true. Mode 1 expects false for all kinds.
            bool expected = mode == 0 || (mode == 2 && !c.singleDeviceFilter);   // error notices: no device filter
            EXPECT_EQ(c.acted(*this), expected);
        }
    }
}

TEST_F(DispatcherTest, LiveBroadcastStillAppliesRosterAndMotion) {
    map->isLiveBroadcast = true;
    int samples = 0;
    qorvi::Manager::EventManager::Instance().Register(
        "A", qorvi::Manager::EventManager::OnEvent([&](const auto&) { ++samples; }));
    // A comes from the roster and B from the logon notice. The logout sets the state but leaves
    // B's record, so the count is 2.
    Feed(Roster({"A"}));
    Feed(Logon({Entry("B")}));
    Feed(Logout("B", "U1"));
    RobotMotionTrailResult s;
    s.set_deviceid("A");
    Feed(ServiceScenario::Frame(SmartDeviceType::RobotMotionTrailResult, s));
    Dispatch();
    EXPECT_EQ(AllState::StudentPage.Count(), 2u);
    EXPECT_EQ(map->_logOutState, 1);
    EXPECT_EQ(samples, 1);
    // The listener holds a reference to a local counter, so it must be gone before the test
    // returns.
    qorvi::Manager::EventManager::Instance().UnRegister("A");
}

TEST_F(DispatcherTest, MotionSamplesReachTheirDevicesListenersAndAThrowingListenerStopsNothing) {
    std::vector<std::string> got;
    auto& bus = qorvi::Manager::EventManager::Instance();
    bus.Register("A", qorvi::Manager::EventManager::OnEvent([&](const qorvi::Manager::EventManager::Param& p) {
        // any_cast needs exactly the type that was put in, and throws for any other.
        auto sample = std::any_cast<MotionSample>(p.at(0));
        got.push_back(sample->deviceid() + sample->pos());
        // Thrown after the sample is stored, so A still appears in the result, and B after it
        // shows that the drain went on.
        throw std::runtime_error("listener failed");
    }));
    bus.Register("B", qorvi::Manager::EventManager::OnEvent([&](const qorvi::Manager::EventManager::Param& p) {
        got.push_back(std::any_cast<MotionSample>(p.at(0))->deviceid());
    }));
    // C has no listener, so its sample is dropped without an error.
    for (const char* id : {"A", "B", "C"}) {
        RobotMotionTrailResult s;
        s.set_deviceid(id);
        s.set_pos(R"({"x":1,"y":0,"z":2})");
        Feed(ServiceScenario::Frame(SmartDeviceType::RobotMotionTrailResult, s));
    }
    Dispatch();
    EXPECT_EQ(got, (std::vector<std::string>{std::string("A") + R"({"x":1,"y":0,"z":2})", "B"}));
    bus.UnRegister("A");
    bus.UnRegister("B");
}

TEST_F(DispatcherTest, ACorruptFrameBetweenTwoGoodOnesLosesOnlyItself) {
    engine::LogCapture log;
    Feed(Logon({Entry("A")}));
    // The envelope itself is well formed, so the failure arises only when the payload is parsed.
    Feed(Raw("smartDevice.WebCarPageInfoResult", "\x0a\xff\xff\xff\x0f"));   // inner message cut short
    Feed(Logon({Entry("B")}));
    Dispatch();
    EXPECT_EQ(AllState::StudentPage.Keys(), (std::vector<std::string>{"A", "B"}));
    // The bad frame is taken off the queue as well and is not tried again.
    EXPECT_EQ(MessageFactory::Pending(), 0u);
    bool logged = false;
    // Level and text must match on the same line.
    for (const auto& l : log.Lines()) logged |= l.level == engine::LogLevel::Error && l.text.find("消息处理失败") != std::string::npos;
    EXPECT_TRUE(logged);
}

// One odd frame and the text that must turn up in the log for it.
struct FrameCase {
    const char* name;
    std::string frame;
    const char* logged;
};

TEST_F(DispatcherTest, ShortAndUnknownFrames) {
    // Four bytes count as empty, while five already go through to the lookup. Kind names are
    // case-sensitive. For an unknown kind the payload is logged as decimal byte values, so "xyz"
    // gives 120,121,122, and a frame that is no envelope gives an empty list.
    const std::vector<FrameCase> cases = {
        {"4 bytes", std::string("\x0a\x02\x41\x42", 4), "收到空消息，不处理"},
        {"unknown kind", Raw("smartDevice.Foo", "xyz"), "未处理的消息  baseMessage=[120,121,122]"},
        {"lower-case kind 8", Raw("smartDevice.webcarpageinforesult", "x"), "未处理的消息"},
        {"not an envelope", std::string("\xff\xff\xff\xff\xff\xff", 6), "未处理的消息  baseMessage=[]"},
        {"5 bytes", Raw("a.b", ""), "未处理的消息"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, because several expect the same text and an earlier line
        // would satisfy them.
        engine::LogCapture log;
        Feed(c.frame);
        Dispatch();
        EXPECT_TRUE(log.Contains(c.logged)) << log.All();
    }
    // Guards the boundary case: two bytes of tag and length plus three characters make 5, as the
    // empty payload is not written.
    EXPECT_EQ(Raw("a.b", "").size(), 5u);
}

TEST_F(DispatcherTest, RosterLogLinesCarryNoCameraPassword) {
    engine::LogCapture log;
    Feed(Roster({"A", "B"}));
    Dispatch();
    // Shows that roster lines were logged at all; without it the next check would pass on an empty
    // log.
    EXPECT_TRUE(log.Contains("学员="));
    EXPECT_FALSE(log.Contains("cam-secret"));
    // Only the log omits the password; the record must still hold it.
    EXPECT_EQ(AllState::StudentPage.Find("A")->ipPassword, "cam-secret-A");
}

TEST_F(DispatcherTest, TheSelectedDeviceComingBackOnTheSmallMapRaisesTwo) {
    // Selected before any roster arrives, so A is the chosen device but has no record yet. That is
    // what gives 2 here instead of the 1 of an ordinary first roster.
    Select("A");
    Feed(Roster({"A"}));
    Dispatch();
    EXPECT_EQ(map->_isLoging, 2);
    EXPECT_TRUE(panel->isShowLianxiMode);
    // A is known by now, and a repeated roster must not set the value back to 1.
    Feed(Roster({"A"}));
    Dispatch();
    EXPECT_EQ(map->_isLoging, 2);   // never lowered here
}

TEST_F(DispatcherTest, TheDrainRunsOnTheFrameLoop) {
    MessageFactory::Instance();
    Feed(Roster({"A"}));
    // Feeding only queues the frame. There is no Dispatch call in this test, so the record can
    // come only from the loop step below.
    EXPECT_EQ(AllState::StudentPage.Count(), 0u);
    loop.Step(0.01f);
    EXPECT_EQ(AllState::StudentPage.Count(), 1u);
}

}  // namespace
