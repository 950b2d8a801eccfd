// The main road end to end: a start message brings up the one-area ground,
// the roster's cars stand at the spawn place and move with the service's
// motion samples; cars join and leave with the roster; logouts reach the
// detail panel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/e2e/E2eGround.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "panels/SetMessageToText.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

class MainRoad : public E2eGround {
protected:
    MainRoad() : E2eGround("main-road.json") {}

    static std::string TextAt(CarController* car, const std::string& path) {
        engine::Transform* t = car && car->canvas ? car->canvas->Find(path) : nullptr;
        auto* text = t ? t->Owner()->GetComponent<engine::Text>() : nullptr;
        return text ? text->text : std::string("<none>");
    }
    static std::string CardFace(CarController* car) {
        engine::Transform* t = car && car->canvas ? car->canvas->Find("ImageMoby") : nullptr;
        auto* image = t ? t->Owner()->GetComponent<engine::Image>() : nullptr;
        return image && image->sprite() ? image->sprite()->name : std::string("<none>");
    }
    static bool Near(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
        return Vector3::Distance(a, b) < eps;
    }
    // The position a sample for DEV101 goes to, once it has arrived and drained.
    bool Moved(const Vector3& to) {
        return StepUntil([&] { return Near(Car("DEV101")->GetTransform()->Position(), to); });
    }
    int Requests(const std::string& path) const {
        int n = 0;
        for (const auto& r : sim_->Requests()) n += r.path == path;
        return n;
    }
};

TEST_F(MainRoad, TheRostersCarsStandAtTheSpawnPlaceWithTheirCards) {
    ASSERT_TRUE(StartGround());
    ASSERT_EQ(map_->cars.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string id = Roster(i)["deviceid"];
        CarController* car = Car(id);
        ASSERT_NE(car, nullptr) << id;
        EXPECT_EQ(car->Owner()->Name(), id);
        EXPECT_TRUE(car->Owner()->ActiveSelf());
        // Below the ground at a whole x in 0..49 until its first sample.
        const Vector3 p = car->GetTransform()->Position();
        EXPECT_FLOAT_EQ(p.y, -5);
        EXPECT_FLOAT_EQ(p.z, 0);
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 49);
        EXPECT_FLOAT_EQ(p.x, std::floor(p.x));
        EXPECT_EQ(TextAt(car, "ImageMoby/Text"), Roster(i)["carNumber"].get<std::string>());
        EXPECT_EQ(TextAt(car, "ImageMoby/TextName"), Roster(i)["stuName"].get<std::string>());
        EXPECT_EQ(car->mStudentPageInfo->Deviceid, id);
    }
    // Brake state 0 shows the normal face, 1 the braked one.
    EXPECT_EQ(CardFace(Car("DEV101")), "card_normal");
    EXPECT_EQ(CardFace(Car("DEV102")), "card_braked");
    EXPECT_TRUE(map_->_carTemplate.Get() && !map_->_carTemplate->ActiveSelf());
    // One area: nobody picks areas, every car stays shown.
    EXPECT_FALSE(map_->isMuchScene());
}

TEST_F(MainRoad, AMotionSampleMovesItsCarToThePoseAfterTheTween) {
    ASSERT_TRUE(StartGround());
    const Vector3 target(12, 0.5f, 34);
    const Quaternion heading = Quaternion::Euler(0, 90, 0);
    SendSample(Sample("DEV101", target)
                   .Rot(heading)
                   .Info(R"({"CurEngineRpmSpeed":1500,"CurCarSpeed":8.5,"SteeringAngle":30,"GearsType":2})"));
    CarController* car = Car("DEV101");
    ASSERT_TRUE(StepUntil([&] { return car->GetTransform()->Position().y > -5; }));
    // Under way: linear, not there yet.
    EXPECT_FALSE(Near(car->GetTransform()->Position(), target, 0.1f));
    StepGame(0.4);
    EXPECT_TRUE(Near(car->GetTransform()->Position(), target)) << car->GetTransform()->Position().x;
    EXPECT_NEAR(std::fabs(Quaternion::Dot(car->GetTransform()->Rotation(), heading)), 1.0f, 1e-4f);
    EXPECT_TRUE(car->CarTrailList.empty());
    // The other car did not move.
    EXPECT_FLOAT_EQ(Car("DEV102")->GetTransform()->Position().y, -5);
}

TEST_F(MainRoad, OnlyAFixedSampleOfItsOwnDeviceMovesACar) {
    ASSERT_TRUE(StartGround());
    const Vector3 spawn102 = Car("DEV102")->GetTransform()->Position();
    // A device without a fix sends the origin; a device off the roster has no car.
    SendSample(Sample("DEV102").PosText(std::string(CarController::kOriginPos)));
    SendSample(Sample("DEV999", {7, 0, 7}));
    // Frames are handled in arrival order: once this one moved its car, the others were seen.
    SendSample(Sample("DEV101", {3, 0, 4}));
    ASSERT_TRUE(Moved({3, 0, 4}));
    StepGame(0.4);
    EXPECT_TRUE(Near(Car("DEV102")->GetTransform()->Position(), spawn102));
    EXPECT_TRUE(Car("DEV102")->CarTrailList.empty());
    EXPECT_EQ(map_->cars.size(), 2u);
    EXPECT_EQ(map_->cars.count("DEV999"), 0u);
    EXPECT_EQ(engine::SceneObject::Find("DEV999", true), nullptr);
}

TEST_F(MainRoad, ARosterWithoutACarRemovesIt) {
    ASSERT_TRUE(StartGround());
    // Hidden (as the area pick hides a car on another area): still found and removed.
    engine::Handle<engine::SceneObject> leaving = Car("DEV102")->Owner();
    leaving->SetActive(false);
    SendRoster(nlohmann::json::array({Roster(0)}));
    ASSERT_TRUE(StepUntil([&] { return !AllState::StudentPage.ContainsKey("DEV102"); }));
    StepGame(0.1);
    EXPECT_EQ(leaving.Get(), nullptr);
    EXPECT_EQ(map_->cars.count("DEV102"), 0u);
    EXPECT_TRUE(WebCarPageInfoResult::NeedDeleteStudentList.empty());
    ASSERT_NE(Car("DEV101"), nullptr);
    // Its samples no longer reach anything; the remaining car still moves.
    SendSample(Sample("DEV102", {9, 0, 9}));
    SendSample(Sample("DEV101", {5, 0, 6}));
    EXPECT_TRUE(Moved({5, 0, 6}));
    EXPECT_EQ(engine::SceneObject::Find("DEV102", true), nullptr);

    // Back on the roster: a new car at the spawn place.
    SendRoster(config_["roster"]);
    ASSERT_TRUE(StepUntil([&] { return Car("DEV102") != nullptr; }));
    EXPECT_FLOAT_EQ(Car("DEV102")->GetTransform()->Position().y, -5);
}

TEST_F(MainRoad, TheShownDeviceLeavingReturnsTheViewToTheBigMap) {
    ASSERT_TRUE(StartGround());
    map_->SetCarState("DEV101");
    ASSERT_EQ(AllState::_currentMap, ESenceInfo::smallMap);
    // The error-record panel is open: its back button is pressed on the way out.
    ASSERT_TRUE(StepUntil([] { return SetMessageToText::_instance.Get() != nullptr; }));
    int backPressed = 0;
    auto* back = engine::SceneObject::Create("back")->AddComponent<engine::Button>();
    back->onClick.AddListener([&] { ++backPressed; });
    SetMessageToText::_instance->_returnBtn = back;
    // Another car leaving leaves the view alone.
    SendRoster(nlohmann::json::array({Roster(0)}));
    ASSERT_TRUE(StepUntil([&] { return map_->cars.count("DEV102") == 0; }));
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::smallMap);
    EXPECT_EQ(backPressed, 0);
    SendRoster(nlohmann::json::array());
    ASSERT_TRUE(StepUntil([&] { return map_->cars.empty(); }));
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::bigMap);
    EXPECT_EQ(backPressed, 1);
}

TEST_F(MainRoad, ALogoutNoticeGoesToTheDetailPanel) {
    ASSERT_TRUE(StartGround());
    service().SendLogout(sim(), "DEV102", "U102");
    ASSERT_TRUE(StepUntil([&] { return AllState::_logOutStudent.deviceId == "DEV102"; }));
    StepGame(0.1);
    EXPECT_EQ(AllState::_logOutStudent.userId, "U102");
    // Consumed once; the device stays on line without its student, the view where it was.
    EXPECT_EQ(map_->_logOutState, 0);
    ASSERT_NE(Car("DEV102"), nullptr);
    EXPECT_EQ(TextAt(Car("DEV102"), "ImageMoby/TextName"), "未登录");
    EXPECT_EQ(TextAt(Car("DEV101"), "ImageMoby/TextName"), "张三");
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::bigMap);
    // A notice for a device off the roster is not one.
    service().SendLogout(sim(), "DEV999", "U999");
    SendSample(Sample("DEV101", {1, 0, 2}));
    ASSERT_TRUE(Moved({1, 0, 2}));
    EXPECT_EQ(AllState::_logOutStudent.deviceId, "DEV102");
}

TEST_F(MainRoad, TheShownDeviceComingBackOnLineAsksForItsCameraAgain) {
    constexpr const char* kCamera = "/robot/camera/getCameraIpInfoByDeviceId";
    ASSERT_TRUE(StartGround());
    map_->SetCarState("DEV101");
    StepGame(0.2);
    const int before = Requests(kCamera);
    engine::LogCapture log;
    nlohmann::json again = Roster(0);
    again["stuName"] = "张三丰";
    service().SendLogon(sim(), again);
    ASSERT_TRUE(StepUntil([&] { return Requests(kCamera) > before; }));
    EXPECT_TRUE(log.Contains("学员上线更新_isLoging=2"));
    EXPECT_EQ(map_->_isLoging, 0);
    // The same car, its card refreshed.
    EXPECT_EQ(TextAt(Car("DEV101"), "ImageMoby/TextName"), "张三丰");
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::smallMap);
}

TEST_F(MainRoad, LiveBroadcastShowsTheEvaluationStripByTheHostsScoreFlag) {
    ASSERT_TRUE(StartGround(StartOptions().Live()));
    map_->SetCarState("DEV101");
    engine::SceneObject* strip = panel_->LiveToRateObject();
    ASSERT_NE(strip, nullptr);
    struct Case {
        const char* flag;
        bool shown;
    };
    for (const Case c : {Case{"TRUE", true}, Case{"false", false}, Case{"True", true}, Case{"yes", false}}) {
        AllState::liveStreamingDic["score"] = c.flag;
        strip->SetActive(!c.shown);
        engine::LogCapture log;
        service().SendLogon(sim(), Roster(0));
        ASSERT_TRUE(StepUntil([&] { return log.Contains("学员上线更新_isLoging=2"); })) << c.flag;
        EXPECT_EQ(strip->ActiveSelf(), c.shown) << c.flag;
    }
}

TEST_F(MainRoad, LiveBroadcastMasksNamesToTheirFirstCharacter) {
    ASSERT_TRUE(StartGround(StartOptions().Live()));
    EXPECT_EQ(TextAt(Car("DEV101"), "ImageMoby/TextName"), "张**");
    EXPECT_EQ(TextAt(Car("DEV102"), "ImageMoby/TextName"), "李**");
    // The plate is shown as it is.
    EXPECT_EQ(TextAt(Car("DEV101"), "ImageMoby/Text"), "粤A20001");
}

TEST_F(MainRoad, TheRobotCountIsCheckedEveryTenSecondsOnceTheSocketOpened) {
    ASSERT_TRUE(StartGround());
    const std::string path = ServerCommon::ServerAPI::Get_Car_Num;
    ASSERT_EQ(map_->logid, 2);
    ASSERT_TRUE(StepUntil([&] { return Requests(path) == 1; }));
    // Game time between the two arrivals; loopback lag counts on both sides.
    int frames = 0;
    ASSERT_TRUE(StepUntil([&] { return ++frames, Requests(path) == 2; }, std::chrono::seconds(15)));
    EXPECT_NEAR(frames * kFrame, 10.0, 0.5);
}

}  // namespace
