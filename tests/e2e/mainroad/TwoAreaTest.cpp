// Two areas end to end: the cars' GPS area pick shows only the cars on the
// shown area, its cadence (the first sample and every 51st after it), and a
// followed device taking the map to its area.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/E2eGround.h"

#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "panels/SetMessageToText.h"

namespace {

using engine::Vector3;

class TwoArea : public E2eGround {
protected:
    TwoArea() : E2eGround("two-area.json") {}

    // The areas' GPS points, from the site configuration.
    static constexpr double kLat1 = 23.1291, kLon1 = 113.2644;
    static constexpr double kLat2 = 23.1301, kLon2 = 113.2654;

    bool At(const std::string& id, const Vector3& p) {
        return StepUntil([&] { return Vector3::Distance(Car(id)->GetTransform()->Position(), p) < 1e-3f; });
    }
    bool Shown(const std::string& id) const { return Car(id)->Owner()->ActiveSelf(); }
};

TEST_F(TwoArea, ACarOnTheOtherAreaIsHiddenAndStillDrivesOn) {
    ASSERT_TRUE(StartGround());
    ASSERT_TRUE(map_->isMuchScene());
    ASSERT_EQ(map_->currentArea, map_->areaData[0]);
    SendSample(Sample("DEV102", {40, 0, 5}).Gps(kLat2, kLon2));
    SendSample(Sample("DEV101", {2, 0, 3}).Gps(kLat1, kLon1));
    ASSERT_TRUE(At("DEV101", {2, 0, 3}));
    EXPECT_TRUE(Shown("DEV101"));
    EXPECT_FALSE(Shown("DEV102"));
    EXPECT_EQ(AllState::StudentPage.Find("DEV101")->areaId, "1");
    EXPECT_EQ(AllState::StudentPage.Find("DEV102")->areaId, "2");
    // Hidden, its queue still drains: it stands at its latest pose, no stale replay waits.
    ASSERT_TRUE(At("DEV102", {40, 0, 5}));
    EXPECT_TRUE(Car("DEV102")->CarTrailList.empty());
    // Without a followed device the shown area stays.
    EXPECT_EQ(map_->currentArea, map_->areaData[0]);
}

TEST_F(TwoArea, TheAreaIsPickedOnTheFirstSampleAndThenEvery51st) {
    ASSERT_TRUE(StartGround());
    CarController* car = Car("DEV101");
    // Sample 1 picks: on area 2, hidden.
    SendSample(Sample("DEV101", {1, 0, 1}).Gps(kLat2, kLon2));
    ASSERT_TRUE(StepUntil([&] { return !Shown("DEV101"); }));
    // Samples 2 to 51 are on area 1 but do not pick.
    for (int i = 2; i <= 51; ++i) SendSample(Sample("DEV101", {1, 0, float(i)}).Gps(kLat1, kLon1));
    ASSERT_TRUE(StepUntil([&] { return car->currNumber == 50; }));
    EXPECT_FALSE(Shown("DEV101"));
    EXPECT_EQ(AllState::StudentPage.Find("DEV101")->areaId, "2");
    // Sample 52 picks again.
    SendSample(Sample("DEV101", {1, 0, 52}).Gps(kLat1, kLon1));
    ASSERT_TRUE(StepUntil([&] { return Shown("DEV101"); }));
    EXPECT_EQ(car->currNumber, 0);
    EXPECT_EQ(AllState::StudentPage.Find("DEV101")->areaId, "1");
}

TEST_F(TwoArea, SwitchingTheShownAreaRepicksOnTheNextSample) {
    ASSERT_TRUE(StartGround());
    SendSample(Sample("DEV101", {1, 0, 1}).Gps(kLat1, kLon1));
    SendSample(Sample("DEV102", {2, 0, 2}).Gps(kLat2, kLon2));
    ASSERT_TRUE(At("DEV102", {2, 0, 2}));
    ASSERT_TRUE(Shown("DEV101"));
    ASSERT_FALSE(Shown("DEV102"));
    // The coach shows area 2 (as the area chooser does).
    map_->currentArea = map_->areaData[1];
    map_->SceneChang(map_->currentArea);
    SendSample(Sample("DEV101", {1, 0, 2}).Gps(kLat1, kLon1));
    SendSample(Sample("DEV102", {2, 0, 3}).Gps(kLat2, kLon2));
    ASSERT_TRUE(At("DEV102", {2, 0, 3}));
    EXPECT_FALSE(Shown("DEV101"));
    EXPECT_TRUE(Shown("DEV102"));
    // Their counters were not due: the area change alone re-picked.
    EXPECT_EQ(Car("DEV101")->currNumber, 1);
}

TEST_F(TwoArea, TheFollowedDeviceIsSelectedAndTakesTheMapToItsArea) {
    ASSERT_TRUE(StartGround(StartOptions().Followed("DEV102")));
    // The roster takes the followed device alone; half a second later it is selected.
    EXPECT_EQ(map_->cars.count("DEV101"), 0u);
    ASSERT_TRUE(StepUntil([&] { return AllState::_currentStudentDeviceID == "DEV102"; }));
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::smallMap);
    EXPECT_EQ(map_->first.Get(), Car("DEV102"));
    EXPECT_EQ(camera_->targetObject.Get(), Car("DEV102")->GetTransform());

    engine::Handle<engine::SceneObject> area1 = map_->areaData[0]->scene;
    SendSample(Sample("DEV102", {4, 0, 4}).Gps(kLat2, kLon2));
    ASSERT_TRUE(StepUntil([&] { return map_->currentArea == map_->areaData[1]; }));
    engine::SceneObject* area2 = map_->areaData[1]->scene.Get();
    ASSERT_NE(area2, nullptr);
    EXPECT_EQ(area2->Name(), "AREA2");
    EXPECT_TRUE(area2->ActiveSelf());
    // A generated area is hidden, not destroyed.
    ASSERT_NE(area1.Get(), nullptr);
    EXPECT_FALSE(area1->ActiveSelf());
    // The next sample sees the new area and shows the car on it.
    SendSample(Sample("DEV102", {5, 0, 5}).Gps(kLat2, kLon2));
    ASSERT_TRUE(StepUntil([&] { return Shown("DEV102"); }));
    EXPECT_EQ(map_->currentArea, map_->areaData[1]);

    // On the small map a roster change leaves the selection and the camera alone.
    engine::Transform* elsewhere = area2->GetTransform();
    camera_->targetObject = elsewhere;
    engine::LogCapture log;
    SendRoster(config_["roster"]);
    ASSERT_TRUE(StepUntil([&] { return log.Contains("学员上线更新_isLoging="); }));
    StepGame(0.7);
    EXPECT_EQ(camera_->targetObject.Get(), elsewhere);
    EXPECT_EQ(AllState::_currentStudentDeviceID, "DEV102");
    EXPECT_FALSE(log.Contains("点击了车辆id="));
}

// The delayed selection of a followed device: a later roster change replaces
// a pending one, and the view is read when it fires. Game time is held while
// the rosters arrive, so the test does not depend on the machine's speed.
TEST_F(TwoArea, APendingFollowIsReplacedAndReadsTheViewWhenItFires) {
    ASSERT_TRUE(StartGround(StartOptions().Followed("DEV102")));
    ASSERT_TRUE(StepUntil([&] { return AllState::_currentStudentDeviceID == "DEV102"; }));
    StepGame(1.0);

    struct RestoreScale {
        ~RestoreScale() { engine::Time::SetTimeScale(1); }
    } restore;
    AllState::_currentMap = ESenceInfo::bigMap;
    engine::LogCapture log;
    engine::Time::SetTimeScale(0);
    SendRoster(config_["roster"]);
    ASSERT_TRUE(StepUntil([&] { return log.Count("学员上线更新_isLoging=") == 1; }));
    SendRoster(config_["roster"]);
    ASSERT_TRUE(StepUntil([&] { return log.Count("学员上线更新_isLoging=") == 2; }));
    engine::Time::SetTimeScale(1);
    StepGame(1.0);
    EXPECT_EQ(log.Count("点击了车辆id=DEV102"), 1u);

    // Scheduled on the big map, fired on the small one: it leaves the camera alone.
    AllState::_currentMap = ESenceInfo::bigMap;
    log.Clear();
    engine::Time::SetTimeScale(0);
    SendRoster(config_["roster"]);
    ASSERT_TRUE(StepUntil([&] { return log.Contains("学员上线更新_isLoging="); }));
    AllState::_currentMap = ESenceInfo::smallMap;
    engine::Time::SetTimeScale(1);
    StepGame(1.0);
    EXPECT_FALSE(log.Contains("点击了车辆id="));
}

TEST_F(TwoArea, AFollowedDeviceOffTheRosterIsNotFound) {
    ASSERT_TRUE(StartGround(StartOptions().Followed("DEV404").WaitForCars(false)));
    const auto toast = [] {
        SetMessageToText* records = SetMessageToText::_instance.Get();
        return records ? records->toast.Get() : nullptr;
    };
    ASSERT_TRUE(StepUntil([&] { return toast() && toast()->ActiveSelf(); }));
    engine::SceneObject* label = toast()->FindDescendant("Text");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<engine::Text>()->text, "未找到该设备");
    // Shown to stay.
    StepGame(2.5);
    EXPECT_TRUE(toast()->ActiveSelf());
    EXPECT_TRUE(map_->cars.empty());
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::bigMap);
}

}  // namespace
