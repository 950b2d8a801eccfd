// The screen's session against the one-area scenario played through its
// cues: roster notices, course, call, brake, error and logout, and motion
// samples along the tracks reaching each car's listener.
#include <any>
#include <map>

#include "net/MotionSample.h"
#include "devicesim/Server.h"
#include "devicesim/ServiceScenario.h"
#include "net/RobotInitCommand.h"
#include "panels/SetMessageToText.h"
#include "tests/net/NetFixture.h"

namespace {

class ScenarioRunTest : public NetTest {};

TEST_F(ScenarioRunTest, TheOneAreaScenarioKeepsTheRosterAndFeedsTheCars) {
    auto service = devicesim::ServiceScenario::Load(GS_SOURCE_DIR "/devicesim/scenarios/one-area.json");
    devicesim::Server sim(service);
    WebGlMger* map = AddMap();
    UpdateInfomation* panel = AddPanel();
    panel->SetEnabled(false);   // its frames would consume the flags read below
    auto* records = engine::SceneObject::Create("Records")->AddComponent<SetMessageToText>();
    engine::Resources::SetRoot(GS_SOURCE_DIR "/assets");
    engine::SceneObject::Create("AppLaunch")->AddComponent<RobotInitCommand>();
    loop.Step(0.001f);
    // Started (so the dispatcher finds it); its frames would speak and clear the error flag.
    records->SetEnabled(false);

    std::map<std::string, int> samples;
    auto& bus = qorvi::Manager::EventManager::Instance();
    for (const char* id : {"DEV001", "DEV002"})
        bus.Register(id, qorvi::Manager::EventManager::OnEvent([&samples, id](const auto& p) {
                         if (std::any_cast<MotionSample>(p.at(0))->deviceid() == id) ++samples[id];
                     }));

    AsyncWebClient::Instance()->ConnectAsync(sim.WsUrl());
    ASSERT_TRUE(StepUntil([] { return AllState::StudentPage.Count() == 3; }));
    EXPECT_EQ(AllState::StudentPage.Find("DEV002")->breakStatus, EBreakState::onBreak);
    EXPECT_EQ(AllState::StudentPage.Find("DEV003")->StuName, "未登录");
    AllState::_currentStudentDeviceID = "DEV001";
    AllState::_currentMap = ESenceInfo::smallMap;

    service->Tick(sim, 7.5);   // cues up to the brake result, samples of 7.5 s
    ASSERT_TRUE(StepUntil([&] { return panel->CallStateNow() == NewECallState::JQRReject && samples["DEV002"] == 37; }));
    EXPECT_EQ(samples["DEV001"], 37);
    EXPECT_TRUE(AllState::StudentPage.ContainsKey("DEV004"));
    EXPECT_EQ(AllState::StudentPage.Find("DEV001")->Phase, "JQRQXXS");
    EXPECT_EQ(AllState::callCoach, "DEV001");
    EXPECT_TRUE(panel->isCallcoach);
    // "r1" for the shown car while it was being called: rejected, and the call cleared.
    EXPECT_EQ(AllState::StudentPage.Find("DEV001")->callState, NewECallState::JQRReject);
    EXPECT_FALSE(panel->ServerCallStr);
    EXPECT_EQ(AllState::StudentPage.Find("DEV002")->breakStatus, EBreakState::onBreak);

    service->Tick(sim, 9.5);
    ASSERT_TRUE(StepUntil([&] { return map->_logOutState == 1; }));
    EXPECT_EQ(AllState::StudentPage.Find("DEV001")->currentStudentWrongDate, "车身出线");
    EXPECT_TRUE(records->_isWrongDate);
    EXPECT_EQ(AllState::_logOutStudent.deviceId, "DEV002");

    AsyncWebClient::Instance()->Close();
    bus.UnRegister("DEV001");
    bus.UnRegister("DEV002");
}

}  // namespace
