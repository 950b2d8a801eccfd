// The vehicle add-ons: the pause key and the wheel-slip overlay.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/core/Loop.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "foundation/TimerUtil.h"
#include "tests/engine/vehicle/TestCar.h"
#include "vehicle/car/CarManager.h"
#include "vehicle/effects/GraphOverlay.h"
#include "vehicle/effects/PauseVehicle.h"

using qorvi::Car::GraphOverlay;

namespace {

// Every test starts with a ground and one car that has already run for a second of loop time. The
// destructor body runs before the members are destroyed, so the shared managers, timers and input
// state are cleared while the loop still exists.
class Effects : public testing::Test {
protected:
    Effects() {
        engine::Log::SetStderr(false);
        engine::Input::Attach(loop);
        testcar::Ground();
        car = testcar::Car();
        vc = car->GetComponent<engine::VehicleController>();
        body = car->GetComponent<engine::Rigidbody>();
        loop.StepFor(1.0f);
    }
    ~Effects() override {
        qorvi::Manager::CarManager::Instance().Dispose();
        qorvi::Util::TimerUtil::ClearAll();
        engine::Input::Reset();
    }
    // One frame with the key down and one with it up, so a second call counts as a new press and
    // toggles the pause back.
    void PressP() {
        engine::Input::Key(engine::KeyCode::P, true);
        loop.Step(1.0f / 30);
        engine::Input::Key(engine::KeyCode::P, false);
        loop.Step(1.0f / 30);
    }
    engine::Loop loop{engine::ManualClock{}};
    engine::SceneObject* car = nullptr;
    engine::VehicleController* vc = nullptr;
    engine::Rigidbody* body = nullptr;
};

TEST_F(Effects, PauseFreezesTheCarAndReleasesItWithItsMotion) {
    auto* pause = car->AddComponent<VehicleEffects::PauseVehicle>();
    body->velocity = {0, 0, 8};
    loop.Step(0.02f);
    PressP();
    EXPECT_TRUE(pause->IsPaused());
    EXPECT_TRUE(body->IsKinematic());
    EXPECT_TRUE(vc->Paused());
    // Taken after the pause has taken hold, so a full second of stepping must leave the car on
    // this spot.
    const engine::Vector3 frozen = car->GetTransform()->Position();
    loop.StepFor(1.0f);
    EXPECT_NEAR((car->GetTransform()->Position() - frozen).Magnitude(), 0.0f, 1e-4f);
    PressP();
    EXPECT_FALSE(pause->IsPaused());
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_GT(body->velocity.z, 4.0f);  // moves on with what it had
}

TEST_F(Effects, OverlayRecordsSlipsAndKeepsOnlyWhatItDraws) {
    // A fixed resolution lets the test state the overlay size, and the pixel rows derived from it,
    // as plain numbers.
    engine::Screen::SetResolution(1000, 500);
    auto* overlay = car->AddComponent<GraphOverlay>();
    overlay->vehicleBody = body;
    loop.Step(0.02f);
    ASSERT_EQ(overlay->wheelConfigs.size(), 4u);
    EXPECT_EQ(overlay->WidthPixels(), 350);
    EXPECT_EQ(overlay->HeightPixels(), 170);
    body->velocity = {0, 0, 3};
    loop.StepFor(5.0f);
    // The number of samples that fit in two seconds, plus one: a fixed step of 0.02 s gives 101.
    // Five seconds would bring about 250, so the upper bound holds only if old samples are
    // dropped.
    const std::size_t drawable = static_cast<std::size_t>(2.0f / engine::Time::FixedDeltaTime()) + 1;
    for (const auto& w : overlay->wheelConfigs) {
        EXPECT_LE(w.longData.size(), drawable);
        // The lower bound keeps an empty or barely filled list from passing.
        EXPECT_GT(w.longData.size(), drawable / 2);
        EXPECT_EQ(w.longData.size(), w.latData.size());
    }
    // The zero line and a guide are drawn; the info line shows the speed.
    const auto& px = overlay->Pixels();
    const int w = overlay->WidthPixels();
    EXPECT_NE(std::find(px.begin(), px.end(), overlay->sidewaysColor), px.end());
    // With the wheels hidden no curve can cover the pixels probed below. px refers to the
    // overlay's own buffer, so the redraw shows through it.
    for (auto& c : overlay->wheelConfigs) c.visible = false;
    overlay->Draw();
    // Pixels are stored row by row, so the index is row * width + column. Row 85 is the middle of
    // 170 rows, and the guides lie 56 rows to either side, at 141 and 29.
    EXPECT_EQ(px[std::size_t(85) * w + 5], overlay->zeroColor);
    EXPECT_EQ(px[std::size_t(85 + 56) * w + 5], overlay->guidesColor);
    EXPECT_EQ(px[std::size_t(85 - 56) * w + 5], overlay->guidesColor);
    EXPECT_EQ(px[std::size_t(10) * w + 5], overlay->bgColor);
    ASSERT_NE(overlay->InfoText(), nullptr);
    EXPECT_NE(overlay->InfoText()->text.find("Km/h"), std::string::npos);
}

TEST_F(Effects, OverlayLookingBackRecordsNothing) {
    auto* overlay = car->AddComponent<GraphOverlay>();
    overlay->vehicleBody = body;
    // A non-zero timeTravel looks at the past, so a second of stepping must add no samples.
    overlay->timeTravel = 0.5f;
    loop.StepFor(1.0f);
    for (const auto& w : overlay->wheelConfigs) EXPECT_TRUE(w.longData.empty());
}

TEST_F(Effects, ShowLogSwitchesTheOverlay) {
    auto& m = qorvi::Manager::CarManager::Instance();
    m.Init(qorvi::Car::CarConfigModel{}, car);
    m.SetIsShowLog(false);
    // The test adds no overlay itself; after Init and SetIsShowLog the car must already have one,
    // switched off but present.
    auto* overlay = car->GetComponent<GraphOverlay>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->Enabled());
    m.SetIsShowLog(true);
    EXPECT_TRUE(overlay->Enabled());
    EXPECT_EQ(overlay->vehicleBody.Get(), body);
}

}  // namespace
