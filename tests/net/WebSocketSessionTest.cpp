// The WebSocket session against the simulator on loopback: login on every
// open, heartbeats, reconnect rules, one client, dropped sends.
#include <memory>

#include "devicesim/ReceivedMessages.h"
#include "devicesim/Server.h"
#include "devicesim/ServiceScenario.h"
#include "net/NetSettings.h"
#include "net/RobotInitCommand.h"
#include "net/SendData.h"
#include "tests/net/NetFixture.h"

namespace {

// Runs the screen's WebSocket client against a simulator in the same process and checks what
// reaches the server. The fixture starts the server, the map and RobotInitCommand; a test then
// connects, moves game time forward and counts recorded frames, logins or accepted connections.
// Two clocks matter: heartbeats and reconnect spacing follow game time, while bytes on the
// loopback socket need real time. Tests therefore step game time by a chosen amount, then wait
// with zero-length frames so that the waiting does not set off further timers. Dropping the link
// from the server side starts the reconnect cases, and isPasue decides whether a new attempt is
// made.
class WebSocketSessionTest : public NetTest {
protected:
    WebSocketSessionTest() {
        service = devicesim::ServiceScenario::Load(GS_SOURCE_DIR "/devicesim/scenarios/one-area.json");
        sim = std::make_unique<devicesim::Server>(service);
        map = AddMap();
        // Must be set before RobotInitCommand starts, because the client id built there ends up
        // carrying the coach id.
        map->coachId = "coach-7";
        AllState::_schoolId = "school-0001";
        engine::Resources::SetRoot(GS_SOURCE_DIR "/assets");
        engine::SceneObject::Create("AppLaunch")->AddComponent<RobotInitCommand>();
        loop.Step(0.001f);   // RobotInitCommand starts: client id, heartbeat frame, receiver
        client = AsyncWebClient::Instance();
    }
    ~WebSocketSessionTest() override {
        // Existing may return null, hence the check. The client is closed while the server still
        // stands, so the server's shutdown is not taken for a dropped link that calls for a
        // reconnect.
        if (AsyncWebClient* c = AsyncWebClient::Existing()) c->Close();
        sim.reset();
    }

    // Waits for exactly one login, so it suits only the first connection of a test. A failed
    // ASSERT here leaves this helper but does not stop the calling test.
    void ConnectAndLogin() {
        client->ConnectAsync(sim->WsUrl());
        ASSERT_TRUE(StepUntil([&] { return service->LoginCount() == 1 && client->IsConnected(); }));
    }
    // Both counters run over the frames the server has recorded so far, so they are running totals
    // and do not restart after a reconnect.
    int Heartbeats() { return CountKind(sim->Frames(), SmartDeviceType::HeartbeatReq); }
    int CallBeats() { return CountKind(sim->Frames(), SmartDeviceType::ScreenCallingHeartBeatReq); }
    std::vector<WebLoginReqMessage> Logins() {
        return devicesim::ReceivedMessages<WebLoginReqMessage>(*sim, SmartDeviceType::WebQorviAppLoginReq);
    }
    // Real time for frames in flight to land, stepping frames without game time.
    void Settle(int ms = 150) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            loop.Step(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Shared with the server, which lets a test read the login count or drive the scenario while
    // the server is using it.
    std::shared_ptr<devicesim::ServiceScenario> service;
    std::unique_ptr<devicesim::Server> sim;
    WebGlMger* map = nullptr;
    AsyncWebClient* client = nullptr;
};

TEST_F(WebSocketSessionTest, LogsInOnEveryOpenWithTheFirstFlagOnceAndKeepsTheRoster) {
    ConnectAndLogin();
    ASSERT_TRUE(StepUntil([] { return AllState::StudentPage.Count() == 3; }));
    // 1 once the socket opened; the map's next frame starts its refresh timer (2).
    EXPECT_GE(map->logid, 1);
    EXPECT_EQ(map->_isLoging, 1);

    // Emptied so that the count of three can only be reached again through the answer to the
    // second login.
    AllState::StudentPage.Clear();
    sim->DropAll();   // no close frame: the client sees 1006
    ASSERT_TRUE(StepUntil([&] { return service->LoginCount() == 2; }));
    ASSERT_TRUE(StepUntil([] { return AllState::StudentPage.Count() == 3; }));   // re-synchronised by the login

    auto logins = Logins();
    ASSERT_EQ(logins.size(), 2u);
    // The flag is 1 on the first login of the session and 0 on the one after the drop, though both
    // carry the same school and client id.
    EXPECT_EQ(logins[0].loginflag(), 1);
    EXPECT_EQ(logins[1].loginflag(), 0);
    for (const auto& l : logins) {
        EXPECT_EQ(l.jxid(), "school-0001");
        EXPECT_EQ(l.clientid(), AllState::clientId);
    }
    EXPECT_NE(AllState::clientId.find("|coach-7"), std::string::npos);
    // Both attempts went to the same URL.
    int upgrades = 0;
    for (const auto& r : sim->Requests())
        if (r.path == "/ws") ++upgrades;
    EXPECT_EQ(upgrades, 2);
}

TEST_F(WebSocketSessionTest, HeartbeatEveryFiveGameSecondsOnlyWhileOpen) {
    ConnectAndLogin();
    // Stops just short of the five-second beat. The next 0.3 s brings the total to 5.1 s and the
    // first beat, and another 5.0 s makes 10.1 s and the second.
    StepGame(4.8);
    Settle();
    EXPECT_EQ(Heartbeats(), 0);
    StepGame(0.3);
    ASSERT_TRUE(StepUntil([&] { return Heartbeats() == 1; }, 0.0f));
    StepGame(5.0);
    ASSERT_TRUE(StepUntil([&] { return Heartbeats() == 2; }, 0.0f));

    HeartbeatReq beat;
    // Each match overwrites beat, so after the loop it holds the latest heartbeat. Frames that do
    // not unwrap are skipped.
    for (const auto& f : sim->Frames()) {
        auto e = protocol::Unwrap(f.bytes);
        if (e && e.Value().kind == SmartDeviceType::HeartbeatReq) beat.ParseFromString(e.Value().payload);
    }
    EXPECT_EQ(beat.screenlogintype(), "2");
    EXPECT_EQ(beat.jxid(), "school-0001");

    map->isPasue = true;   // the close below makes no new attempt
    sim->DropAll();
    ASSERT_TRUE(StepUntil([&] { return !client->IsConnected(); }, 0.0f));
    // Eleven seconds would be enough for two more beats if the timer still sent while the socket
    // is closed.
    StepGame(11.0);
    Settle();
    EXPECT_EQ(Heartbeats(), 2);
}

TEST_F(WebSocketSessionTest, InCallHeartbeatEveryTwoSecondsAndASecondStartIsIgnored) {
    ConnectAndLogin();
    ScreenCallingHeartbeatReqMessage call;
    call.set_clientid(AllState::clientId);
    call.set_deviceid("DEV001");
    call.set_roomid("room-1");
    client->OpenCallHeaet(call);
    // The second start must not add a second timer. With one timer, 4.05 s gives beats at 2 s and
    // 4 s; two timers would give four.
    client->OpenCallHeaet(call);
    StepGame(4.05);
    ASSERT_TRUE(StepUntil([&] { return CallBeats() >= 2; }, 0.0f));
    Settle();
    EXPECT_EQ(CallBeats(), 2);
    client->CloseCallHeaet();
    StepGame(0.9);   // stays under the 5 s heartbeat
    Settle();
    EXPECT_EQ(CallBeats(), 2);
}

// One reconnect setting with the moment at which the client must still be waiting. A before of
// zero skips that waiting check.
struct SpacingCase {
    double spacing;
    double before;   // game seconds after the drop with no new attempt yet
};

class ReconnectSpacingTest : public WebSocketSessionTest, public testing::WithParamInterface<SpacingCase> {};

TEST_P(ReconnectSpacingTest, ADroppedLinkGivesExactlyOneNewAttemptSpacedBySetting) {
    engine::Settings::Main().Set(NetSettings::kReconnectMinSpacing, std::to_string(GetParam().spacing));
    ConnectAndLogin();
    sim->DropAll();
    // With a spacing of 3 and a before of 2, the attempt must still be pending after 2 s. The
    // later step of 3 - 2 + 0.2 = 1.2 s then passes the limit. With zero spacing the attempt may
    // come at once, so there is no pending state to look for.
    if (GetParam().before > 0) {
        ASSERT_TRUE(StepUntil([&] { return client->ReconnectPending(); }, 0.0f));
        StepGame(GetParam().before);
        Settle();
        EXPECT_EQ(sim->AcceptedCount(), 1u);
        StepGame(GetParam().spacing - GetParam().before + 0.2);
    }
    ASSERT_TRUE(StepUntil([&] { return service->LoginCount() == 2; }, 0.0f));
    // The extra real time gives an unwanted third connection the chance to show up. Two accepted
    // and one still open means the old link was replaced once.
    Settle(300);
    EXPECT_EQ(sim->AcceptedCount(), 2u);
    EXPECT_EQ(sim->Connections().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Spacing, ReconnectSpacingTest,
                         testing::Values(SpacingCase{0.0, 0.0}, SpacingCase{3.0, 2.0}));

TEST_F(WebSocketSessionTest, CloseInTheBackgroundMakesNoAttemptAndLaterSendsAreDropped) {
    ConnectAndLogin();
    engine::LogCapture log;
    // Set before the drop, since the flag is consulted when the close is handled; set later, a new
    // attempt could already be under way.
    map->isPasue = true;
    sim->DropAll();
    ASSERT_TRUE(StepUntil([&] { return client->client == nullptr; }, 0.0f));
    EXPECT_TRUE(log.Contains("后台不重连 closeHandler=False"));
    EXPECT_FALSE(client->IsConnected());

    // Taken after the link is gone, so that any growth would have to come from the two sends
    // below.
    std::size_t frames = sim->FrameCount();
    bool completed = false;
    SocketHelper::AndroidBrake(2, "", [&](bool) { completed = true; });
    SocketHelper::AndroidDeviceLogout();
    StepGame(3.0);
    Settle();
    EXPECT_EQ(sim->AcceptedCount(), 1u);
    EXPECT_EQ(sim->FrameCount(), frames);
    // A dropped send does not report back at all: the completion is not called, not even with
    // false. A caller must not wait for it.
    EXPECT_FALSE(completed);
    EXPECT_TRUE(log.Contains("发送消息【类型】:SystemInstruction"));
    EXPECT_EQ(RecyclePool<SendData>::FreeCount(), RecyclePool<SendData>::Created());   // envelopes went back
}

TEST_F(WebSocketSessionTest, TwoConnectsInARowLeaveOneClientAndOneHeartbeat) {
    client->ConnectAsync(sim->WsUrl());
    client->ConnectAsync(sim->WsUrl());
    // At least one login, not exactly one, because the test fixes only what remains in the end and
    // not how far the first connect got.
    ASSERT_TRUE(StepUntil([&] { return client->IsConnected() && service->LoginCount() >= 1; }));
    Settle(300);
    EXPECT_EQ(sim->Connections().size(), 1u);
    // Long enough for one beat from one client. A leftover second client or timer would show as a
    // second heartbeat.
    StepGame(5.05);
    ASSERT_TRUE(StepUntil([&] { return Heartbeats() >= 1; }, 0.0f));
    Settle();
    EXPECT_EQ(Heartbeats(), 1);
}

TEST_F(WebSocketSessionTest, CloseDropsAPendingSpacedAttempt) {
    engine::Settings::Main().Set(NetSettings::kReconnectMinSpacing, "5");
    ConnectAndLogin();
    sim->DropAll();
    ASSERT_TRUE(StepUntil([&] { return client->ReconnectPending(); }, 0.0f));
    client->Close();
    EXPECT_FALSE(client->ReconnectPending());
    // Six seconds pass the spacing of five, so an attempt that was still queued would have been
    // made by now.
    StepGame(6.0);
    Settle();
    EXPECT_EQ(sim->AcceptedCount(), 1u);
}

TEST_F(WebSocketSessionTest, GoingToTheBackgroundDropsAPendingSpacedAttempt) {
    engine::Settings::Main().Set(NetSettings::kReconnectMinSpacing, "5");
    ConnectAndLogin();
    sim->DropAll();
    ASSERT_TRUE(StepUntil([&] { return client->ReconnectPending(); }, 0.0f));
    // Unlike the test above, nothing calls Close here. The flag alone, set while the attempt is
    // already waiting, must be enough to drop it.
    map->isPasue = true;
    StepGame(6.0);
    Settle();
    EXPECT_EQ(sim->AcceptedCount(), 1u);
    EXPECT_EQ(client->client, nullptr);
}

TEST_F(WebSocketSessionTest, BrakeInstructionsNameTheSelectedDeviceAndCompleteOnTheMainThread) {
    ConnectAndLogin();
    // The instruction carries the user id of the selected device, which this test does not set
    // itself, so the roster has to be there first.
    ASSERT_TRUE(StepUntil([] { return AllState::StudentPage.Count() == 3; }));
    AllState::_currentStudentDeviceID = "DEV002";
    AllState::_coachName = "李教练";
    std::vector<bool> results;
    SocketHelper::AndroidBrake(2, "ignored", [&](bool ok) { results.push_back(ok); });
    SocketHelper::AndroidBrake(4, "ignored", [&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(StepUntil([&] { return results.size() == 2; }, 0.0f));
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
    // Completion on the client can come before the server has recorded the frames, hence a second
    // wait.
    ASSERT_TRUE(StepUntil([&] { return CountKind(sim->Frames(), SmartDeviceType::SystemInstruction) == 2; }, 0.0f));
    std::vector<SystemInstruction> sent =
        devicesim::ReceivedMessages<SystemInstruction>(*sim, SmartDeviceType::SystemInstruction);
    EXPECT_EQ(sent[0].instructioncode(), 2);
    // Code 4 goes out as 0, while code 2 goes out unchanged.
    EXPECT_EQ(sent[1].instructioncode(), 0);
    EXPECT_EQ(sent[0].deviceid(), "DEV002");
    EXPECT_EQ(sent[0].userid(), "U002");
    EXPECT_EQ(sent[0].coachid(), "coach-7");
    EXPECT_EQ(sent[0].coachname(), "李教练");
}

TEST_F(WebSocketSessionTest, ARefusedPortIsRetriedAtTheSpacingNotEveryFrame) {
    engine::Settings::Main().Set(NetSettings::kReconnectMinSpacing, "1");
    ConnectAndLogin();
    // The port is closed before the link is dropped; in the other order the first retry could
    // still be accepted.
    sim->StopListening();
    engine::LogCapture log;
    sim->DropAll();
    StepGame(3.05, 0.05f);   // 61 frames
    Settle();
    // The drop plus at most one failed attempt per second.
    std::size_t closes = log.Count("OnClose ,断开连接了");
    // The lower bound shows that retries do happen. About three fit into 3.05 s beside the drop
    // itself, so five leaves some slack, while a retry on each frame would give dozens.
    EXPECT_GE(closes, 2u);
    EXPECT_LE(closes, 5u);
}

}  // namespace
