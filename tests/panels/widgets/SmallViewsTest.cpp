/*
 * Runs four small components on a test canvas and checks what they leave behind in colours,
 * rotation, active state or screen orientation. Time moves only by the frame lengths a test passes
 * in, so delays and fades can be checked at exact moments. Components are created first, given
 * their fields and then stepped by one frame before they are used.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "WidgetFixture.h"
#include "engine/app/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "panels/Flashing.h"
#include "panels/ImageRotate.h"
#include "panels/cscs.h"
#include "panels/tes.h"

namespace widgets {
namespace {

using SmallViews = WidgetFixture;

TEST_F(SmallViews, TheToastAsksForAVoiceTextAndHidesAfterTwoSeconds) {
    SceneObject* toast = MakeRect("toast", CanvasRoot(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {300, 60})->Owner();
    auto* toastText = SceneObject::Create("Text", toast->GetTransform())->AddComponent<Text>();
    auto* input = MakeRect("input", CanvasRoot(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {300, 60})
                      ->Owner()->AddComponent<InputField>();
    auto* view = SceneObject::Create("tes", CanvasRoot())->AddComponent<tes>();
    view->toast = toast;
    view->toastText = toastText;
    view->input = input;
    Frame();
    EXPECT_FALSE(toast->ActiveSelf());  // hidden from the start

    // Only an empty field brings up the toast, so this click must leave it hidden.
    input->SetText("左转");
    view->OnClickButton();
    EXPECT_FALSE(toast->ActiveSelf());  // a text was entered: nothing to say

    input->SetText("");
    view->OnClickButton();
    EXPECT_TRUE(toast->ActiveSelf());
    EXPECT_EQ(toastText->text, "请输入语音内容");
    // Stops at 1.9 s and then at 2.1 s, on either side of the two-second delay, so rounding in the
    // 0.1 steps can't decide the outcome.
    loop_.StepFor(1.9f, 0.1f);
    EXPECT_TRUE(toast->ActiveSelf());
    loop_.StepFor(0.2f, 0.1f);
    EXPECT_FALSE(toast->ActiveSelf());
}

TEST_F(SmallViews, TheTwoButtonsTurnTheScreen) {
    auto* b1 = MakeRect("but1", CanvasRoot(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-200, 0}, {100, 50})
                   ->Owner()->AddComponent<Button>();
    auto* b2 = MakeRect("But2", CanvasRoot(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 0}, {100, 50})
                   ->Owner()->AddComponent<Button>();
    auto* view = SceneObject::Create("cscs")->AddComponent<cscs>();
    view->but1 = b1;
    view->But2 = b2;
    // The buttons are assigned after the component was added, so a frame has to run before clicks
    // are connected to them.
    Frame();
    b1->onClick.Invoke();
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    b2->onClick.Invoke();
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
}

// Alpha changes by one per second and turns at both ends: 0.5, 0.75, 1.0, 0.75, then three frames
// down to 0 and up again to 0.25. Red, green and blue must keep their starting values.
TEST_F(SmallViews, TheBlinkingImageFadesInAndOutOverTwoSeconds) {
    SceneObject* o = MakeRect("Blink", CanvasRoot(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {50, 50})->Owner();
    auto* image = o->AddComponent<Image>();
    image->color = Color(0.2f, 0.4f, 0.6f, 0.5f);
    o->AddComponent<Flashing>();
    Frame(0.25f);  // Start reads the colour, then the first update adds 0.25
    EXPECT_NEAR(image->color.a, 0.75f, 1e-5f);
    Frame(0.25f);
    EXPECT_NEAR(image->color.a, 1.0f, 1e-5f);  // clamped, turning
    Frame(0.25f);
    EXPECT_NEAR(image->color.a, 0.75f, 1e-5f);
    for (int i = 0; i < 3; ++i) Frame(0.25f);
    EXPECT_NEAR(image->color.a, 0.0f, 1e-5f);
    Frame(0.25f);
    EXPECT_NEAR(image->color.a, 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(image->color.r, 0.2f);
    EXPECT_FLOAT_EQ(image->color.g, 0.4f);
    EXPECT_FLOAT_EQ(image->color.b, 0.6f);
}

class SpinRate : public WidgetFixture, public testing::WithParamInterface<int> {};

// The step is fixed per frame and not scaled by time, so one second turns 60 degrees at 30 frames
// and 120 at 60.
TEST_P(SpinRate, TurnsTwoDegreesClockwisePerFrame) {
    const int fps = GetParam();
    SceneObject* o = SceneObject::Create("Spinner", CanvasRoot());
    o->AddComponent<ImageRotate>();
    Frame(1.0f / fps);  // the first frame starts it and turns it once
    for (int i = 1; i < fps; ++i) Frame(1.0f / fps);
    // One second: 2 x fps degrees clockwise (negative about z).
    const float turned = 360.0f - o->GetTransform()->LocalEulerAngles().z;
    // A z angle of 0 would make the difference a full 360; fmod folds that back to 0.
    EXPECT_NEAR(std::fmod(turned, 360.0f), 2.0f * fps, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, SpinRate, testing::Values(30, 60));

}  // namespace
}  // namespace widgets
