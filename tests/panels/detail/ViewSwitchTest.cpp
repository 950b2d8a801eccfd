// The view switch against the simulator: opening and closing a car, the
// roster's logout notices, background and resume, and the usage events the
// switches send.
#include <nlohmann/json.hpp>

#include "livemap/CarController.h"
#include "panels/ClickBtnNew.h"
#include "tests/support/CarTemplateLayout.h"
#include "tests/panels/detail/ServiceFixture.h"

namespace {

// Runs the panel's view switch against a live simulator connection and reads the outcome from
// AllState, from which panel objects are active, and from what the simulator and the host
// received. SetUp connects and creates three scene objects named by device id, then a test opens a
// car and applies a back click, a logout notice or a pause. A logout notice passes only an id and
// ESenceInfo::autoExit, so map->_logOutState has to be set before the call. Results that travel
// over sockets or HTTP are awaited with StepUntil or Settle; the rest is checked directly after
// the call.
class ViewSwitchTest : public ServicePanelTest {
protected:
    void SetUp() override {
        Connect();
        ServerCommon::ServerAPI::webScocketUrl = sim->WsUrl();
        // Car lookups in these tests go by object name through SceneObject::Find, so an object
        // with the device's id stands for its car.
        for (const char* id : {"DEV001", "DEV002", "DEV003"}) engine::SceneObject::Create(id);
        // Comes last so that host calls recorded during connecting do not enter the event counts
        // the tests compare.
        host->Clear();
    }
    // An empty handle counts as not shown, so EXPECT_FALSE(Shown(x)) holds for a missing object as
    // well as for an inactive one.
    static bool Shown(const engine::Handle<engine::SceneObject>& h) { return h.Get() && h->ActiveSelf(); }
    // The usage events sent to the host, parsed.
    std::vector<nlohmann::json> UsageEvents(const std::string& name) {
        std::vector<nlohmann::json> out;
        // Sending order is kept, so a later switch's event has the higher index. An argument that
        // is not JSON makes parse throw and fails the test.
        for (const std::string& arg : HostArgs("OnDataBuriedPoint")) {
            nlohmann::json j = nlohmann::json::parse(arg);
            if (j["eventName"] == name) out.push_back(j["buriedPoint"]);
        }
        return out;
    }
    void Open(const std::string& id) { panel->LogInOrOutSence(id, ESenceInfo::smallMap); }
    // Real time for the sockets, little game time.
    void Settle(int ms) {
        // The deadline is wall-clock time while each pass adds only 0.001 s of game time. With 5
        // ms of sleep per pass, Settle(300) makes at most about 60 passes, or 0.06 game seconds,
        // so timers on game time hardly move.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            loop.Step(0.001f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(ViewSwitchTest, OpeningACarShowsItsDetailAndBackReturnsToTheOverview) {
    Open("DEV001");
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::smallMap);
    EXPECT_EQ(AllState::_currentStudentDeviceID, "DEV001");
    EXPECT_TRUE(Shown(panel->_details));
    EXPECT_TRUE(Shown(panel->_showMessage));
    EXPECT_FALSE(Shown(panel->_norrow));
    EXPECT_EQ(panel->mClickBtnNew->student, "DEV001");
    EXPECT_EQ(panel->mCallPhoneState, 1);
    EXPECT_EQ(HostArgs("OnGetStartTime"), std::vector<std::string>{"2026-01-01 08:00:00"});
    // The camera query reaches the simulator some time after Open returns, so it has to be
    // awaited.
    ASSERT_TRUE(StepUntil([&] { return !RequestsTo("/robot/camera/getCameraIpInfoByDeviceId").empty(); }));

    auto stays = UsageEvents("Robot_PageStay");
    ASSERT_EQ(stays.size(), 1u);
    EXPECT_EQ(stays[0]["source"], "1");
    EXPECT_EQ(stays[0]["stuId"], "");
    // Counted from the panel's set-up, not from the earliest date: no days.
    EXPECT_EQ(stays[0]["usageTime"].get<std::string>().rfind("00:00:", 0), 0u) << stays[0]["usageTime"];

    panel->ClickBack();
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::bigMap);
    EXPECT_EQ(AllState::_currentStudentDeviceID, "");
    EXPECT_FALSE(Shown(panel->_details));
    EXPECT_FALSE(Shown(panel->_showMessage));
    EXPECT_TRUE(Shown(panel->_norrow));
    EXPECT_EQ(panel->mClickBtnNew->student, "");
    EXPECT_FALSE(UpdateInfomation::isLoopPJ);
    EXPECT_EQ(HostArgs("BackPressed").size(), 1u);
    // The list is a copy taken before the click, so it is read again; index 0 is still the event
    // of the opening, index 1 the one of going back.
    stays = UsageEvents("Robot_PageStay");
    ASSERT_EQ(stays.size(), 2u);
    EXPECT_EQ(stays[1]["source"], "2");
}

TEST_F(ViewSwitchTest, LeavingTheSmallMapHangsUpARunningCall) {
    Open("DEV001");
    panel->ClickCallPhone();
    ASSERT_EQ(panel->CallStateNow(), NewECallState::call);
    panel->ClickBack();
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::bigMap);
    EXPECT_FALSE(panel->CallDevice.has_value());
    EXPECT_TRUE(panel->_deviceCallStateDict.empty());
    // The codes arrive after ClickBack has returned. Waiting for two and then comparing the whole
    // list also catches a wrong order or an extra code that is already there.
    ASSERT_TRUE(StepUntil([&] { return TalkCodes().size() >= 2; }));
    EXPECT_EQ(TalkCodes(), (std::vector<std::string>{"s0", "s1"}));
    // Never answered: the talk lasted no time at all.
    auto talks = UsageEvents("Robot_TalkTime");
    ASSERT_EQ(talks.size(), 1u);
    EXPECT_EQ(talks[0]["usageTime"], "00:00:00");
    EXPECT_EQ(talks[0]["vehicleId"], "DEV001");
}

TEST_F(ViewSwitchTest, LiveBroadcastShowsTheSpeedPanelAndTheScoreStripInsteadOfTheDetail) {
    // The mode and the dictionary must be in place before Open, which decides on them what to show
    // in the small map.
    map->isLiveBroadcast = true;
    AllState::liveStreamingDic = {{"score", "True"}};
    panelService.SetEvaluations(
        "U001", nlohmann::json::parse(R"([{"courseKey":"JQRZJZW","evaluate":"良好","evaluateStatus":"3"}])"));
    Open("DEV001");
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::smallMap);
    EXPECT_FALSE(Shown(panel->_details));
    EXPECT_FALSE(Shown(panel->_showMessage));
    EXPECT_FALSE(Shown(panel->_resultBtn));
    EXPECT_TRUE(Shown(panel->liveSpeedPanel));
    ASSERT_NE(panel->LiveToRateObject(), nullptr);
    EXPECT_TRUE(panel->LiveToRateObject()->ActiveSelf());
    engine::Transform* zj = panel->LiveToRateObject()->GetTransform()->Find("zj/Image/Text");
    ASSERT_NE(zj, nullptr);
    ASSERT_TRUE(StepUntil([&] { return zj->Owner()->GetComponent<engine::Text>()->text == "良好"; }, 0.0f));
    // No usage events reach the host in live-broadcast mode.
    EXPECT_TRUE(UsageEvents("Robot_PageStay").empty());
    panel->StopPingJia();
    // The dictionary is static and would outlive this test.
    AllState::liveStreamingDic.clear();
}

// The wait is measured in game time from the second failure. At the first check about 7.5 s have
// passed since the first failure but only about 4.5 s since the second, so a wait that was not
// restarted would already have sent its request. Another 0.6 s takes the second past five seconds.
TEST_F(ViewSwitchTest, AServiceFailureAsksForThePrivilegeAgainFiveSecondsAfterTheLatestFailure) {
    const std::string privilege = "/robot/hasAppScreenPrivilege";
    AllState::ConnectState = 2;
    loop.Step(0.02f);
    EXPECT_EQ(panel->PowerID, 0);
    loop.StepFor(3.0, 0.1);
    AllState::ConnectState = 2;  // a newer failure restarts the wait
    loop.Step(0.02f);
    loop.StepFor(4.5, 0.1);
    // Gives a wrongly sent request real time to arrive, at the cost of at most about 0.02 game
    // seconds, which keeps the total below five.
    Settle(100);
    EXPECT_TRUE(RequestsTo(privilege).empty());
    loop.StepFor(0.6, 0.1);
    EXPECT_TRUE(StepUntil([&] { return RequestsTo(privilege).size() == 1; }, 0.0f));
}

// One logout notice given while DEV001 is open: the inputs first, then the state expected
// afterwards.
struct RosterCase {
    const char* name;
    const char* leaving;
    // 1 signs the student out and keeps the car, 2 removes the device; the table also tries 3,
    // which must leave view, record and car in place.
    int logOutState;
    bool singleDevice;
    ESenceInfo view;         // view afterwards
    // Whether AllState::StudentPage still has an entry for the leaving id; carKept asks the same
    // of the scene object.
    bool recordKept;
    bool carKept;
    bool unSignShown;
};

class RosterChange : public ViewSwitchTest, public testing::WithParamInterface<RosterCase> {};

TEST_P(RosterChange, StudentLogoutKeepsTheViewDeviceLogoutLeavesIt) {
    const RosterCase& c = GetParam();
    if (c.singleDevice) map->singleDeviceID = "DEV001";
    Open("DEV001");
    map->_logOutState = c.logOutState;
    AllState::_logOutStudent.deviceId = c.leaving;
    panel->LogInOrOutSence(c.leaving, ESenceInfo::autoExit);

    EXPECT_EQ(AllState::_currentMap, c.view);
    StudentPageInfo* record = AllState::StudentPage.Find(c.leaving);
    // Stops the test on a mismatch; a record that is rightly gone is null here, hence the
    // condition that follows.
    ASSERT_EQ(record != nullptr, c.recordKept);
    if (record) {
        EXPECT_EQ(record->UserId, "");
        if (c.logOutState == 1) {
            EXPECT_EQ(record->StuName, "未登录");
            EXPECT_FALSE(record->StartTime.empty());
        }
        // Wrapping one side in std::string compares the characters; two plain char pointers would
        // be compared by address.
        EXPECT_EQ(record->CarNumber, c.leaving == std::string("DEV001") ? "粤A10001" : "粤A10002");
    }
    EXPECT_EQ(engine::SceneObject::Find(c.leaving) != nullptr, c.carKept);
    EXPECT_EQ(Shown(panel->_unSign), c.unSignShown);
    // No case names DEV003, so its record shows that a notice touches only the id it carries.
    EXPECT_NE(AllState::StudentPage.Find("DEV003"), nullptr);
}

// The view changes in one case only: state 2 for the shown DEV001. With singleDeviceID set to the
// same car, its record and object still go but the small map stays.
INSTANTIATE_TEST_SUITE_P(
    Notices, RosterChange,
    testing::Values(
        RosterCase{"StudentOfTheShownCar", "DEV001", 1, false, ESenceInfo::smallMap, true, true, true},
        RosterCase{"StudentOfAnotherCar", "DEV002", 1, false, ESenceInfo::smallMap, true, true, false},
        RosterCase{"TheShownDevice", "DEV001", 2, false, ESenceInfo::bigMap, false, false, false},
        RosterCase{"AnotherDevice", "DEV002", 2, false, ESenceInfo::smallMap, false, false, false},
        RosterCase{"TheShownDeviceOfASingleDeviceMap", "DEV001", 2, true, ESenceInfo::smallMap, false, false,
                   false},
        RosterCase{"UnknownState", "DEV002", 3, false, ESenceInfo::smallMap, true, true, false}),
    [](const testing::TestParamInfo<RosterCase>& info) { return std::string(info.param.name); });

// A student's logout renames the card even when the plate holds "_".
TEST_F(ViewSwitchTest, AStudentLogoutRenamesTheCardWhateverThePlateHolds) {
    engine::SceneObject* root = engine::SceneObject::Find("DEV002");
    testsupport::BuildCarTemplateLayout(root);
    auto* car = root->AddComponent<CarController>();
    StudentPageInfo* record = AllState::StudentPage.Find("DEV002");
    // The plate is changed before SetCard and Init, which both take their values from this record.
    record->CarNumber = "粤A_10002";
    car->SetCard(record->CarNumber, record->StuName);
    car->Init("DEV002", *record);
    map->cars["DEV002"] = car;
    map->isLoaded = true;
    map->_logOutState = 1;
    panel->LogInOrOutSence("DEV002", ESenceInfo::autoExit);
    EXPECT_EQ(TextAt(car->canvas->Owner(), "ImageMoby/TextName")->text, "未登录");
    EXPECT_EQ(TextAt(car->canvas->Owner(), "ImageMoby/Text")->text, "粤A_10002");
    car->DestroyObj();
}

TEST_F(ViewSwitchTest, LogoutNoticeForADeviceWithoutCarOnlyResetsItsRecord) {
    Open("DEV001");
    // The car has to be gone before the notice comes. With a car present, state 2 removes the
    // record, as the AnotherDevice case shows; without one the entry stays, its student name blank
    // and its plate kept.
    engine::Object::DestroyImmediate(engine::SceneObject::Find("DEV002"));
    map->_logOutState = 2;
    panel->LogInOrOutSence("DEV002", ESenceInfo::autoExit);
    StudentPageInfo* record = AllState::StudentPage.Find("DEV002");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->StuName, "");
    EXPECT_EQ(record->CarNumber, "粤A10002");
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::smallMap);
}

TEST_F(ViewSwitchTest, BackgroundLeavesTheSmallMapAndResumeReconnectsOnce) {
    Open("DEV001");
    ASSERT_EQ(sim->AcceptedCount(), 1u);
    loop.SendApplicationPause(true);  // Android: the engine's notice goes the same way
    EXPECT_TRUE(map->isPasue);
    EXPECT_EQ(panel->pauseNum, 1);
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::bigMap);
    // The simulator sees the socket close only after some real time.
    ASSERT_TRUE(StepUntil([&] { return sim->Connections().empty(); }));
    Settle(300);
    EXPECT_EQ(sim->AcceptedCount(), 1u);  // no reconnect while in the background

    // Back before the car template is in place: nothing.
    map->isDone = false;
    // This resume must be ignored without using up the reconnect: the same call succeeds below
    // once isDone is true.
    panel->SwitchBackGround(false);
    Settle(200);
    EXPECT_EQ(sim->AcceptedCount(), 1u);

    map->isDone = true;
    panel->SwitchBackGround(false);
    EXPECT_FALSE(map->isPasue);
    ASSERT_TRUE(StepUntil([&] { return sim->AcceptedCount() == 2 && sim->Connections().size() == 1; }));
    // Leaves time for a surplus reconnect to show up; the accepted count must stay at two, the
    // first connection and one after the resume.
    Settle(500);
    EXPECT_EQ(sim->AcceptedCount(), 2u);
    EXPECT_EQ(sim->Connections().size(), 1u);
    // Resuming leaves the counter alone; only the pause raised it.
    EXPECT_EQ(panel->pauseNum, 1);
}

}  // namespace
