/*
 * Drives buttons, input fields, sliders and anchored-position tweens on a fresh canvas and
 * compares what they report with worked-out values. Listeners push into local vectors or counters,
 * so order and number of notices are checked along with the final state. Most controls are called
 * directly; the slider drag goes through an event system fed with screen points, and the tween
 * moves on only when a frame is run with a time step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTweens.h"

namespace uitest {
namespace {

using Controls = UiFixture;

TEST_F(Controls, ButtonListenersAddRemoveAndRunInOrder) {
    Canvas* canvas = MakeCanvas();
    auto* b = MakeRect("B", canvas->GetTransform())->Owner()->AddComponent<Button>();
    std::vector<int> seen;
    const int first = b->onClick.AddListener([&] { seen.push_back(1); });
    b->onClick.AddListener([&] { seen.push_back(2); });
    // Adds 1 and 2; the next call, after the first listener is removed by its id, adds only 2, and
    // the last one adds nothing.
    b->onClick.Invoke();
    b->onClick.RemoveListener(first);
    b->onClick.Invoke();
    b->onClick.RemoveAllListeners();
    b->onClick.Invoke();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(b->onClick.GetListenerCount(), 0);
}

TEST_F(Controls, InputFieldLimitsAndReports) {
    Canvas* canvas = MakeCanvas();
    auto* rt = MakeRect("Input", canvas->GetTransform(), {0, 0}, {300, 40});
    auto* field = rt->Owner()->AddComponent<InputField>();
    auto* label = MakeRect("Text", rt)->Owner()->AddComponent<Text>();
    field->textComponent = label;
    field->SetCharacterLimit(4);
    std::vector<std::string> changes, ends;
    field->onValueChanged.AddListener([&](const std::string& s) { changes.push_back(s); });
    field->onEndEdit.AddListener([&](const std::string& s) { ends.push_back(s); });
    field->AppendText("x");  // not focused: ignored
    field->ActivateInputField();
    // The limit counts characters, not UTF-8 bytes: five go in and four stay. Backspace then takes
    // off one whole character, which is three bytes here.
    field->AppendText("请输入语音");
    field->Backspace();
    field->DeactivateInputField();
    // Text set from code is cut to the limit and reported as a change even when the field is
    // inactive, but it does not end an edit.
    field->SetText("abcdef");
    EXPECT_EQ(changes, (std::vector<std::string>{"请输入语", "请输入", "abcd"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"请输入"}));
    EXPECT_EQ(label->text, "abcd");
}

struct SliderCase {
    float min, max;
    bool whole;
    float set, expected;
};
class SliderValues : public UiFixture, public testing::WithParamInterface<SliderCase> {};
TEST_P(SliderValues, ClampsAndRounds) {
    auto* s = MakeRect("S", MakeCanvas()->GetTransform())->Owner()->AddComponent<Slider>();
    const auto& c = GetParam();
    s->SetMaxValue(c.max);
    s->SetMinValue(c.min);
    s->SetWholeNumbers(c.whole);
    int calls = 0;
    // Attached after the range is set, so any adjustment made by those setters is not counted.
    s->onValueChanged.AddListener([&](float) { ++calls; });
    s->SetValue(c.set);
    s->SetValue(c.set);
    EXPECT_FLOAT_EQ(s->value(), c.expected);
    EXPECT_LE(calls, 1);
}
INSTANTIATE_TEST_SUITE_P(Cases, SliderValues,
                         testing::Values(SliderCase{0, 10, false, 12, 10}, SliderCase{0, 10, false, -3, 0},
                                         SliderCase{0, 10, true, 4.6f, 5}, SliderCase{-1, 1, false, 0.25f, 0.25f}));

TEST_F(Controls, SliderFollowsThePointerAlongItsRectangle) {
    Canvas* canvas = MakeCanvas();
    auto* system = SceneObject::Create("ES")->AddComponent<EventSystem>();
    auto* rt = MakeRect("S", canvas->GetTransform(), {0, 0}, {200, 20});
    rt->Owner()->AddComponent<Image>();
    auto* s = rt->Owner()->AddComponent<Slider>();
    // The slider spans x 860 to 1060 on screen, so 1010 gives (1010 - 860) / 200 = 0.75. The later
    // move to 660 is left of the rectangle and clamps to 0.
    system->ProcessPointer(0, {960 + 50, 540}, PointerPhase::Down);
    EXPECT_FLOAT_EQ(s->value(), 0.75f);
    system->ProcessPointer(0, {960 - 300, 540}, PointerPhase::Move);
    EXPECT_FLOAT_EQ(s->value(), 0.0f);
}

TEST_F(Controls, AnchoredPositionTweenEndsOnTheTargetAndDiesWithItsRect) {
    Canvas* canvas = MakeCanvas();
    auto* rt = MakeRect("Strip", canvas->GetTransform(), {0, -100}, {400, 100});
    bool done = false;
    UiTweens::AnchorPos(rt, {0, -7}, 0.1f).SetEase(Ease::Linear).OnComplete([&] { done = true; });
    Frame(0.05f);
    // Half the time on a linear ease: halfway from -100 to -7.
    EXPECT_NEAR(rt->anchoredPosition().y, -53.5f, 0.01f);
    EXPECT_FALSE(done);
    Frame(0.05f);
    EXPECT_TRUE(done);
    ExpectNear(rt->anchoredPosition(), {0, -7});
    UiTweens::AnchorPosX(rt, 300, 1.0f);
    EXPECT_TRUE(Tweens::IsTweening(rt));
    // The one-second tween is still running here, so it has to be dropped along with its target
    // and not by finishing.
    Object::DestroyImmediate(rt->Owner());
    Frame();
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

}  // namespace
}  // namespace uitest
