// The call state machine: events on the small map, what they apply, what
// the host is asked and which talk codes leave, against the simulator.
#include "livemap/AreaData.h"
#include "livemap/CarController.h"
#include "tests/panels/detail/ServiceFixture.h"

namespace {

// Fixture for calls with DEV001 shown on the small map over a live connection. Tests act as the
// coach through the panel's Click methods, as the car through Signal and as the host through
// ConnectRoomSuccess. They then compare the panel's state, the recorded state, the host calls and
// the talk codes.
class CallTest : public ServicePanelTest {
public:
    // The event table's steps drive these.
    using PanelTest::panel;
    using NetTest::StepGame;

protected:
    void SetUp() override {
        Connect();
        Select("DEV001");
        // Drops the host calls made while connecting, so that the counts in the tests start from
        // zero.
        host->Clear();
    }

public:
    // Hands the message straight to the panel instead of sending it through the simulator, so its
    // effect can be checked on the next line. `room` matters for f0, which is compared with the
    // panel's room.
    void Signal(const std::string& device, const std::string& code, const std::string& room = "") {
        ScreenAviResp message;
        message.set_deviceid(device);
        message.set_msgcode(code);
        message.set_openvideoid(room);
        panel->GetServerCallData(message);
    }

protected:
    NewECallState Recorded(const std::string& id) {
        // Uses find because operator[] would insert an entry and so change the state under test. A
        // car without an entry and one recorded as none both read as none here.
        auto it = panel->_deviceCallStateDict.find(id);
        return it == panel->_deviceCallStateDict.end() ? NewECallState::none : it->second;
    }
    // The talk codes reach the simulator in real time: wait for `expect` of
    // them, then a little longer for any surplus.
    std::vector<std::string> Codes(std::size_t expect = 0) {
        // The result is ignored on purpose: if codes are missing after two seconds, the caller's
        // comparison fails and prints both lists. The zero step is meant to let real time pass
        // without moving the call timers.
        StepUntil([&] { return TalkCodes().size() >= expect; }, 0.0f, std::chrono::milliseconds(2000));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The condition is never true, so this wait uses its whole 20 ms.
        sim->WaitFor([] { return false; }, std::chrono::milliseconds(20));
        return TalkCodes();
    }
};

using Steps = std::function<void(CallTest&)>;
// One row of the event table: `steps` acts on a fresh fixture and the other fields are what must
// hold afterwards. Steps receive a CallTest&, so whatever they touch has to be public there, which
// is why panel, StepGame and Signal are.
struct CallCase {
    const char* name;
    Steps steps;
    NewECallState now;                   // CallStateNow
    NewECallState dev1;                  // recorded for DEV001
    std::vector<std::string> codes;      // talk codes sent, in order
    int rooms;                           // createRoomConfigInfo calls
    int hangups;                         // screenHangUpAndDisconnect calls
    int button;                          // mCallPhoneState
    bool callDevice;                     // CallDevice set afterwards
};

class CallTable : public CallTest, public testing::WithParamInterface<CallCase> {};

TEST_P(CallTable, AppliesTheStateAndSendsItsCodes) {
    const CallCase& c = GetParam();
    c.steps(*this);
    // The state is kept in several places that must agree: the panel's current state, its
    // dictionary by device and the student record. A change that updates just one of them fails
    // here.
    EXPECT_EQ(panel->CallStateNow(), c.now);
    EXPECT_EQ(Recorded("DEV001"), c.dev1);
    EXPECT_EQ(AllState::StudentPage.Find("DEV001")->callState, c.dev1);
    // Passing the expected number ends the wait as soon as enough codes are in; a surplus code
    // still fails the comparison.
    EXPECT_EQ(Codes(c.codes.size()), c.codes);
    EXPECT_EQ(HostArgs("createRoomConfigInfo").size(), static_cast<std::size_t>(c.rooms));
    EXPECT_EQ(HostArgs("screenHangUpAndDisconnect").size(), static_cast<std::size_t>(c.hangups));
    EXPECT_EQ(panel->mCallPhoneState, c.button);
    EXPECT_EQ(panel->CallDevice.has_value(), c.callDevice);
}

INSTANTIATE_TEST_SUITE_P(
    Events, CallTable,
    testing::Values(
        CallCase{"Place", [](CallTest& t) { t.panel->ClickCallPhone(); }, NewECallState::call, NewECallState::call,
                 {"s0"}, 1, 0, 0, true},
        CallCase{"PlaceAnswered",
                 [](CallTest& t) {
                     t.panel->ClickCallPhone();
                     // Stands for the host reporting its stream. It moves a placed call to
                     // AlreadyAnswer without sending a further talk code.
                     t.panel->ConnectRoomSuccess();
                 },
                 NewECallState::AlreadyAnswer, NewECallState::AlreadyAnswer, {"s0"}, 1, 0, 0, true},
        CallCase{"CoachHangsUp",
                 [](CallTest& t) {
                     t.panel->ClickCallPhone();
                     t.panel->ConnectRoomSuccess();
                     t.StepGame(0.2, 0.05f);
                     // The coach ends the talk, so the car must be told with s1. When the car ends
                     // it, as in the next rows, no s1 leaves, but the host is still asked once to
                     // hang up.
                     t.panel->ClickHangup();
                 },
                 NewECallState::Hangup, NewECallState::Hangup, {"s0", "s1"}, 1, 1, 1, false},
        CallCase{"CarHangsUpWhileTalking",
                 [](CallTest& t) {
                     t.panel->ClickCallPhone();
                     t.panel->ConnectRoomSuccess();
                     t.Signal("DEV001", "r1");
                 },
                 NewECallState::JQRHangup, NewECallState::JQRHangup, {"s0"}, 1, 1, 1, false},
        CallCase{"CarRejectsTheCall",
                 [](CallTest& t) {
                     t.panel->ClickCallPhone();
                     // The same r1 that ends a talk as JQRHangup counts as JQRReject here, because
                     // the call was not yet connected.
                     t.Signal("DEV001", "r1");
                 },
                 NewECallState::JQRReject, NewECallState::JQRReject, {"s0"}, 1, 1, 1, false},
        CallCase{"BusyTwiceIsOneBusy",
                 [](CallTest& t) {
                     t.panel->ClickCallPhone();
                     t.Signal("DEV001", "r5");
                     // The repeat must not start anything anew. Busy is still showing at this
                     // point, so the host has not been asked to hang up and CallDevice is still
                     // set.
                     t.Signal("DEV001", "r5");
                 },
                 NewECallState::JQRBusy, NewECallState::JQRBusy, {"s0"}, 1, 0, 0, true},
        CallCase{"BusyEndsAfterTwoSeconds",
                 [](CallTest& t) {
                     t.panel->ClickCallPhone();
                     t.Signal("DEV001", "r6");
                     // Just over the two seconds: the state returns to none, the host hangs up
                     // once, the button goes back to 1 and CallDevice is cleared.
                     t.StepGame(2.1, 0.05f);
                 },
                 NewECallState::none, NewECallState::none, {"s0"}, 1, 1, 1, false},
        CallCase{"UnansweredTimesOut",
                 [](CallTest& t) {
                     t.panel->ClickCallPhone();
                     // 122 frames of 0.25 s, enough for the unanswered call to give up and send
                     // s4. Right after that CallDevice is still set and no host hang-up has been
                     // asked for.
                     t.StepGame(30.5, 0.25f);
                 },
                 NewECallState::NotConnected, NewECallState::NotConnected, {"s0", "s4"}, 1, 0, 0, true},
        CallCase{"IncomingAnswered",
                 [](CallTest& t) {
                     t.Signal("DEV001", "r0");
                     // Answering sends s2 and creates the room. The next row, which rejects
                     // instead, creates none, so ringing alone must not ask for one.
                     t.panel->ClickCalling();
                     t.panel->ConnectRoomSuccess();
                 },
                 NewECallState::AlreadyAnswer, NewECallState::AlreadyAnswer, {"s2"}, 1, 0, 0, true},
        CallCase{"IncomingRejectedByHangUp",
                 [](CallTest& t) {
                     t.Signal("DEV001", "r0");
                     // Hanging up while the car is still ringing is a rejection: it sends s7 and
                     // records Reject, where ending a talk sends s1 and records Hangup.
                     t.panel->ClickHangup();
                 },
                 NewECallState::Reject, NewECallState::Reject, {"s7"}, 0, 1, 1, false},
        CallCase{"SecondCarCallingDuringATalkIsIgnored",
                 [](CallTest& t) {
                     t.panel->ClickCallPhone();
                     t.panel->ConnectRoomSuccess();
                     t.Signal("DEV002", "r0");
                     // The hang-up of the ignored car must not end the talk with DEV001 either.
                     t.Signal("DEV002", "r1");
                 },
                 NewECallState::AlreadyAnswer, NewECallState::AlreadyAnswer, {"s0"}, 1, 0, 0, true},
        CallCase{"EndOfAnotherRoomChangesNothing",
                 [](CallTest& t) {
                     t.panel->ClickCallPhone();
                     t.panel->ConnectRoomSuccess();
                     t.Signal("DEV001", "f0", "not-this-room");
                 },
                 NewECallState::AlreadyAnswer, NewECallState::AlreadyAnswer, {"s0"}, 1, 0, 0, true},
        CallCase{"EndOfThisRoomHangsUp",
                 [](CallTest& t) {
                     t.panel->ClickCallPhone();
                     t.panel->ConnectRoomSuccess();
                     // The room is read from the panel after the call is placed, so the f0 names
                     // the room of this very call.
                     t.Signal("DEV001", "f0", t.panel->RoomID);
                 },
                 NewECallState::JQRHangup, NewECallState::JQRHangup, {"s0"}, 1, 1, 1, false},
        CallCase{"IgnoredCodes",
                 [](CallTest& t) {
                     t.Signal("DEV001", "r2");
                     // Neither code rings or records anything, and the button keeps its resting
                     // value of 1.
                     t.Signal("DEV001", "r7");
                 },
                 NewECallState::none, NewECallState::none, {}, 0, 0, 1, false}),
    [](const testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

TEST_F(CallTest, NothingHappensOffTheSmallMap) {
    // SetUp selected DEV001 on the small map, so the map is the one thing changed before the
    // click.
    AllState::_currentMap = ESenceInfo::bigMap;
    panel->ClickCallPhone();
    EXPECT_TRUE(panel->_deviceCallStateDict.empty());
    EXPECT_TRUE(Codes().empty());
}

TEST_F(CallTest, AnOfferFromACallRequestLeavesNoCallDeviceAndEndsByTheTimeOut) {
    map->cars["DEV001"] = engine::SceneObject::Create("DEV001")->AddComponent<CarController>();
    AllState::callCoach = "DEV001";
    // The request reaches the panel through these shared fields and is picked up by the next
    // frame, not by a message as in Signal.
    panel->isCallcoach = true;
    loop.Step(0.05f);
    EXPECT_EQ(panel->CallStateNow(), NewECallState::JQRComing);
    EXPECT_FALSE(panel->CallDevice);
    panel->ClickHangup();
    panel->ClickCalling();
    // Neither the hang-up nor the answer moves this offer on. The single s4 expected at the end
    // also proves that they sent no s7 or s2.
    EXPECT_EQ(panel->CallStateNow(), NewECallState::JQRComing);
    StepGame(30.5, 0.25f);
    EXPECT_EQ(panel->CallStateNow(), NewECallState::NotConnected);
    EXPECT_EQ(Codes(1), std::vector<std::string>{"s4"});
}

// A second car calls while the first is shown: the panel names the caller;
// answering switches to it and answers only once its camera reply is in.
TEST_F(CallTest, AnAnswerForAnotherCarSwitchesToItAndAnswersOnItsCameraReply) {
    for (const char* id : {"DEV001", "DEV002"})
        map->cars[id] = engine::SceneObject::Create(id)->AddComponent<CarController>();
    Signal("DEV002", "r0");
    EXPECT_EQ(panel->CallStateNow(), NewECallState::JQRComing);
    EXPECT_EQ(panel->CallDevice.value_or(""), "DEV002");
    EXPECT_EQ(TextAt(small, "back/mark")->text, AllState::StudentPage.Find("DEV002")->CarNumber);
    EXPECT_EQ(TextAt(small, "back/name")->text, AllState::StudentPage.Find("DEV002")->StuName);

    panel->ClickCalling();
    EXPECT_EQ(AllState::_currentStudentDeviceID, "DEV002");
    EXPECT_TRUE(panel->isCallChangeDevice);
    EXPECT_EQ(panel->CallStateNow(), NewECallState::JQRComing);   // waits for the camera reply
    // The state may move to Answer only after the switch is complete, so s2 goes out for a car
    // whose camera reply is in. Until then isCallChangeDevice marks the answer as pending.
    ASSERT_TRUE(StepUntil([&] { return panel->CallStateNow() == NewECallState::Answer; }));
    EXPECT_FALSE(panel->isCallChangeDevice);
    EXPECT_EQ(Recorded("DEV002"), NewECallState::Answer);
    EXPECT_EQ(Codes(1), std::vector<std::string>{"s2"});
    EXPECT_EQ(Sent<ScreenAviReq>(SmartDeviceType::ScreenAviReq).back().deviceid(), "DEV002");
}

// On a site of several areas a car on another area than the shown one
// cannot call.
TEST_F(CallTest, ACallFromACarOnAnotherAreaIsIgnored) {
    for (const char* id : {"A", "B"}) {
        auto area = std::make_shared<AreaData>();
        area->areaID = id;
        map->areaData.push_back(area);
    }
    // Area A is shown and DEV002 is put on B, so its r0 must be dropped before it sets a state, a
    // CallDevice or the waiting time.
    map->currentArea = map->areaData[0];
    AllState::isCam = false;
    AllState::StudentPage.Find("DEV002")->areaId = "B";
    engine::LogCapture log;
    Signal("DEV002", "r0");
    EXPECT_TRUE(log.Contains("不在同一个 区域 直接 返回"));
    EXPECT_EQ(panel->CallStateNow(), NewECallState::none);
    EXPECT_FALSE(panel->CallDevice);
    EXPECT_EQ(panel->fwaitOutTime, 0);
    // The same car on the shown area rings.
    AllState::StudentPage.Find("DEV002")->areaId = "A";
    Signal("DEV002", "r5");   // another code first, so r0 is not a repeat
    Signal("DEV002", "r0");
    EXPECT_EQ(panel->CallStateNow(), NewECallState::JQRComing);
}

// The host's stream notice connects only a call that is placed or answered.
TEST_F(CallTest, TheStreamNoticeConnectsOnlyARunningCall) {
    engine::LogCapture log;
    panel->ConnectRoomSuccess();   // nothing recorded for the shown car
    EXPECT_TRUE(log.Contains("ProcessPhone 异常，没有找到设备通话信息"));
    EXPECT_EQ(panel->CallStateNow(), NewECallState::none);

    panel->ClickCallPhone();
    panel->ConnectRoomSuccess();
    EXPECT_EQ(panel->CallStateNow(), NewECallState::AlreadyAnswer);
    const DateTime started = AllState::_coachUse.startCallPhone;
    panel->ConnectRoomSuccess();   // already talking: the talk clock keeps its start
    EXPECT_EQ(AllState::_coachUse.startCallPhone.Ticks(), started.Ticks());

    // Leaves an entry whose state is none. That differs from having no entry, as at the start of
    // the test, and the panel logs another message for it.
    panel->ProcessPhone(NewECallState::none, "DEV001");
    panel->ConnectRoomSuccess();
    EXPECT_TRUE(log.Contains("ProcessPhone 已挂断 但又拉流成功 不处理"));
    EXPECT_EQ(Recorded("DEV001"), NewECallState::none);
}

// A closed socket ends the call panels and the heartbeat, not the state.
TEST_F(CallTest, AClosedSocketClosesThePanelsAndLeavesTheState) {
    panel->ClickCallPhone();
    ASSERT_TRUE(small->ActiveSelf());
    big->SetActive(true);
    panel->OnCloseNet();
    EXPECT_FALSE(small->ActiveSelf());
    EXPECT_FALSE(big->ActiveSelf());
    EXPECT_EQ(panel->mCallPhoneState, 1);
    EXPECT_EQ(Recorded("DEV001"), NewECallState::call);
    // Lets a beat sent around the close arrive before the base count is taken. The 4.5 s that
    // follow are long enough for at least two beats in a running call, so an unchanged count means
    // the heartbeat stopped.
    StepGame(0.3, 0.1f);
    const std::size_t beats = Sent<ScreenCallingHeartbeatReqMessage>(SmartDeviceType::ScreenCallingHeartBeatReq).size();
    StepGame(4.5, 0.1f);
    EXPECT_EQ(Sent<ScreenCallingHeartbeatReqMessage>(SmartDeviceType::ScreenCallingHeartBeatReq).size(), beats);
}

// On a screen that is neither Android nor a 64-bit build calls are off.
TEST_F(CallTest, CallsAreOffOnOtherScreens) {
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    map->is64 = false;
    panel->SetCallButtonState(1);
    EXPECT_EQ(panel->mCallPhoneState, 0);
    panel->ClickCallPhone();
    Signal("DEV001", "r0");
    EXPECT_EQ(panel->CallStateNow(), NewECallState::none);
    // The dropped r0 must leave no trace, since the same code has to ring further down once is64
    // is true.
    EXPECT_FALSE(panel->ServerCallStr);
    map->is64 = true;
    panel->SetCallButtonState(1);
    EXPECT_EQ(panel->mCallPhoneState, 1);
    Signal("DEV001", "r0");
    EXPECT_EQ(panel->CallStateNow(), NewECallState::JQRComing);
}

TEST_F(CallTest, TalkTimerTextAndTalkTimeEvents) {
    panel->ClickCallPhone();
    panel->ConnectRoomSuccess();
    // One step of 0.1 s takes the clock to 3599.05, shown as 59:59.
    panel->_talkTime = 3599.0f - 0.05f;
    loop.Step(0.1f);
    EXPECT_EQ(TextAt(small, "back/TalkTime/Text")->text, "59:59");
    // The step passes 6000 s, shown as 100:00: minutes run on past 99 and are not carried into
    // hours.
    panel->_talkTime = 5999.95f;
    loop.Step(0.1f);
    EXPECT_EQ(TextAt(small, "back/TalkTime/Text")->text, "100:00");
    StepGame(0.2, 0.05f);
    panel->ClickHangup();
    StepGame(0.2, 0.05f);
    // A call that never connected reports no talk time.
    panel->ClickCallPhone();
    Signal("DEV001", "r1");
    auto events = HostArgs("OnDataBuriedPoint");
    // Both events belong to the call that connected; the second call was rejected before
    // ConnectRoomSuccess and adds none.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(events[0])["eventName"], "Robot_TalkTime");
    // Measured from the hang-up itself: no whole second, at most a few ticks.
    EXPECT_EQ(nlohmann::json::parse(events[1])["buriedPoint"]["usageTime"].get<std::string>().substr(0, 8), "00:00:00");
    EXPECT_LT(nlohmann::json::parse(events[1])["buriedPoint"]["usageTime"].get<std::string>().size(), 17u + 1);
}

TEST_F(CallTest, TheCallHeartbeatRunsDuringACall) {
    panel->ClickCallPhone();
    StepGame(4.5, 0.1f);
    auto beats = SentAtLeast<ScreenCallingHeartbeatReqMessage>(SmartDeviceType::ScreenCallingHeartBeatReq, 2);
    // Stops the test here when beats are missing, because the lines below index into the list.
    ASSERT_GE(beats.size(), 2u);
    EXPECT_EQ(beats[0].deviceid(), "DEV001");
    EXPECT_EQ(beats[0].roomid(), panel->RoomID);
    EXPECT_EQ(beats[0].userid(), "U001");
    panel->ClickHangup();
    StepGame(0.3, 0.1f);
    std::size_t after = Sent<ScreenCallingHeartbeatReqMessage>(SmartDeviceType::ScreenCallingHeartBeatReq).size();
    StepGame(4.5, 0.1f);
    EXPECT_EQ(Sent<ScreenCallingHeartbeatReqMessage>(SmartDeviceType::ScreenCallingHeartBeatReq).size(), after);
}

}  // namespace
