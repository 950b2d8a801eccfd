// The older tap-and-hold brake button on a timeline of 1/20 s frames.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/EventData.h"
#include "panels/ClickBtn.h"

namespace {

enum class Press { Tap, Down, Up };
struct Action {
    double at;
    Press press;
};

struct Timeline {
    const char* name;
    std::vector<Action> actions;
    double until;
    // What the button raised, in order: "brake", "release", "start N" (a tap
    // began with N counted before it); resets are counted apart.
    std::vector<std::string> raised;
    int clickNum;
    bool resetRaised;
};

class ClickBtnTimeline : public testing::TestWithParam<Timeline> {
protected:
    ClickBtnTimeline() {
        engine::Log::SetStderr(false);
        button = engine::SceneObject::Create("shache")->AddComponent<ClickBtn>();
        button->ClickBreakBtn.AddListener([this](bool brake) { raised.push_back(brake ? "brake" : "release"); });
        button->StartBreak.AddListener([this](bool began, float count) {
            if (began)
                raised.push_back("start " + std::to_string(static_cast<int>(count)));
            else
                ++resets;
        });
        // Past the start-up reset window, so every case begins at rest.
        for (int i = 0; i < 40; ++i) loop.Step(dt);
        resets = 0;
    }

    void Run(const std::vector<Action>& actions, double until) {
        engine::PointerEventData e;
        for (int i = 0; i * dt < until - 1e-6; ++i) {
            const double t = i * dt;
            for (const Action& a : actions) {
                if (std::abs(a.at - t) > 1e-6) continue;
                if (a.press != Press::Up) button->OnPointerDown(e);
                if (a.press != Press::Down) button->OnPointerUp(e);
            }
            loop.Step(dt);
        }
    }

    static constexpr float dt = 0.05f;
    engine::Loop loop{std::make_unique<engine::ManualClock>()};
    ClickBtn* button = nullptr;
    std::vector<std::string> raised;
    int resets = 0;
};

TEST_P(ClickBtnTimeline, RaisesItsEvents) {
    const Timeline& c = GetParam();
    const int resetsBefore = resets;
    Run(c.actions, c.until);
    EXPECT_EQ(raised, c.raised);
    EXPECT_EQ(button->ClickNum, c.clickNum);
    EXPECT_EQ(resets > resetsBefore, c.resetRaised);
}

INSTANTIATE_TEST_SUITE_P(
    Taps, ClickBtnTimeline,
    testing::Values(
        // Three taps each within 0.5 s of the previous ask for a brake.
        Timeline{"ThreeQuickTaps",
                 {{0.0, Press::Tap}, {0.3, Press::Tap}, {0.6, Press::Tap}},
                 0.7,
                 {"start 0", "start 1", "start 2", "brake"},
                 0,
                 false},
        // A tap 0.5 s or more after the previous one is not counted.
        Timeline{"SlowSecondTap", {{0.0, Press::Tap}, {0.6, Press::Tap}}, 0.7, {"start 0"}, 1, false},
        // One tap held for more than 2 s asks for a release.
        Timeline{"HoldAfterOneTap", {{0.0, Press::Down}, {2.5, Press::Up}}, 2.6, {"start 0", "release"}, 0, false},
        // Held 1.9 s: no release; once up the count is long stale and resets.
        Timeline{"ShortHold", {{0.0, Press::Down}, {1.9, Press::Up}}, 2.0, {"start 0"}, 0, true},
        // Released, the count resets once 1.5 s have passed since the last press.
        Timeline{"PauseResets", {{0.0, Press::Tap}}, 1.7, {"start 0"}, 0, true},
        Timeline{"NoResetBeforeOneAndAHalf", {{0.0, Press::Tap}}, 1.4, {"start 0"}, 1, false}),
    [](const testing::TestParamInfo<Timeline>& info) { return std::string(info.param.name); });

}  // namespace
