// The remote brake button on a timeline, and its sends against the simulator.
#include "engine/ui/EventData.h"
#include "panels/ClickBtnNew.h"
#include "tests/panels/detail/ServiceFixture.h"

namespace {

// Fixture with one brake button and the sprites it draws with. The Button, Image, inactive waite
// child and Label are made before ClickBtnNew is added, so the component meets a finished object.
// Tests press through Down and Up, move time with Run and judge by the record, Caption and Face.
class BrakeButtonTest : public ServicePanelTest {
protected:
    BrakeButtonTest() {
        sprites = engine::SceneObject::Create("AllSprite")->AddComponent<AllSprite>();
        sprites->clickBreakState.clear();
        sprites->_carNumberSprite.clear();
        // The position in clickBreakState picks the face, so the order matters: the tests see
        // entry 0 at rest, entry 2 after two taps and entry 3 while braking.
        for (const char* face : {"idle", "one", "two", "braked"}) sprites->clickBreakState.push_back(NamedSprite(face));
        for (const char* card : {"card", "unused", "cardBraked"}) sprites->_carNumberSprite.push_back(NamedSprite(card));
        engine::SceneObject* obj = engine::SceneObject::Create("shache");
        obj->AddComponent<engine::Button>();
        obj->AddComponent<engine::Image>();
        engine::SceneObject::Create("waite", obj->GetTransform())->SetActive(false);
        engine::SceneObject::Create("Label", obj->GetTransform())->AddComponent<engine::Text>();
        button = obj->AddComponent<ClickBtnNew>();
    }

    void Down() {
        engine::PointerEventData e;
        button->OnPointerDown(e);
    }
    void Up() {
        engine::PointerEventData e;
        button->OnPointerUp(e);
    }
    std::string Caption() { return TextAt(button->Owner(), "Label")->text; }
    std::string Face() {
        auto s = button->Owner()->GetComponent<engine::Image>()->sprite();
        return s ? s->name : "";
    }
    // Frames of 1/20 s from now until `seconds`, running `at` between frames.
    void Run(double seconds, const std::function<void(double)>& at = {}) {
        const float dt = 0.05f;
        // Time comes from the frame index, so rounding errors do not add up. The 1e-6 keeps a
        // product that lands just below `seconds` from adding a frame: Run(1.9) gives 38. `at`
        // runs before the step, so a press at 0.0 precedes the first frame.
        for (int i = 0; i * dt < seconds - 1e-6; ++i) {
            if (at) at(i * dt);
            loop.Step(dt);
        }
    }
    StudentPageInfo* Open(const std::string& id) {
        StudentPageInfo* record = AllState::StudentPage.Find(id);
        // A car already known after Connect() keeps its record, which is why the event for DEV001
        // carries U001 and not U-DEV001.
        if (!record) record = AddRecord(id, "U-" + id, "学员" + id);
        Select(id);
        button->Init(record);
        return record;
    }
    // Taps at the given times (seconds from now, on frame boundaries).
    void Taps(std::vector<double> times, double until) {
        // A tap that falls on no 1/20 s frame matches nothing and is silently lost. So is one at
        // exactly `until`, because Run stops before it; pass an `until` later than the last tap.
        Run(until, [&](double t) {
            for (double tap : times)
                if (std::abs(t - tap) < 1e-6) {
                    Down();
                    Up();
                }
        });
    }

    AllSprite* sprites = nullptr;
    ClickBtnNew* button = nullptr;
};

TEST_F(BrakeButtonTest, ThreeTapsEachWithinOneAndAHalfSecondsBrake) {
    struct Case {
        std::vector<double> taps;
        EBreakState state;
        int count;
    };
    const Case cases[] = {{{0.0, 1.0, 2.0}, EBreakState::Breaking, 0},
                          {{0.0, 1.0, 2.6}, EBreakState::none, 1},   // reset at 2.5; 2.6 is a first tap
                          {{0.0, 0.2, 0.4}, EBreakState::Breaking, 0}};
    for (const Case& c : cases) {
        StudentPageInfo* record = Open("X");
        // The cases share record X, so the Breaking left by the first has to be cleared before the
        // next.
        record->breakStatus = EBreakState::none;
        button->UpdateBreakState();
        Taps(c.taps, c.taps.back() + 0.1);
        EXPECT_EQ(record->breakStatus, c.state) << c.taps.back();
        EXPECT_EQ(button->ClickNum, c.count) << c.taps.back();
    }
    EXPECT_EQ(Caption(), "远程刹车中");
    EXPECT_EQ(Face(), "braked");
}

TEST_F(BrakeButtonTest, TwoTapsThenAPauseReturnToIdleAndAnUnansweredBrakeGivesUpAfterFiveSeconds) {
    StudentPageInfo* record = Open("X");
    Taps({0.0, 0.5}, 0.6);
    EXPECT_EQ(Face(), "two");
    Run(1.6);
    EXPECT_EQ(Face(), "idle");
    EXPECT_EQ(Caption(), "连点3次远程刹车");

    Taps({0.0, 0.5, 1.0}, 1.05);
    ASSERT_EQ(record->breakStatus, EBreakState::Breaking);
    Down();   // ignored while waiting
    EXPECT_EQ(button->ClickNum, 0);
    // The third tap came at 1.0 and Taps ran to 1.05, so this reaches 4.85 s of waiting and the
    // next Run 5.25 s, on either side of the five seconds.
    Run(4.8);
    EXPECT_EQ(record->breakStatus, EBreakState::Breaking);
    Run(0.4);
    EXPECT_EQ(record->breakStatus, EBreakState::none);
    EXPECT_EQ(Caption(), "连点3次远程刹车");
}

TEST_F(BrakeButtonTest, AHoldOfMoreThanTwoSecondsReleasesABrakedCar) {
    StudentPageInfo* record = Open("X");
    record->breakStatus = EBreakState::onBreak;
    button->UpdateBreakState();
    EXPECT_EQ(Caption(), "长按解除刹车");
    Down();
    Run(1.9);
    Up();
    // Running on after the release shows that a hold stops counting at Up.
    Run(1.0);
    EXPECT_EQ(record->breakStatus, EBreakState::onBreak);
    Down();
    Run(2.1);
    EXPECT_EQ(record->breakStatus, EBreakState::UnBreaking);
    EXPECT_EQ(Caption(), "刹车解除中");
    Up();
    // Nothing answers the release, so it is given up as a brake would be, but the car falls back
    // to onBreak instead of none.
    Run(5.1);
    EXPECT_EQ(record->breakStatus, EBreakState::onBreak);
    EXPECT_EQ(Caption(), "长按解除刹车");
}

TEST_F(BrakeButtonTest, AStaleCountRestartsBeforeTheTimerSoTheNewFirstTapIsTimed) {
    Open("X");
    Down();
    Up();
    // The button misses its frames (hidden) while time goes on.
    button->SetEnabled(false);
    // This is past the 1.5 s pause, but the disabled button gets no frame in which to drop its
    // count. The next tap must still count as 1, not 2.
    Run(2.0);
    button->SetEnabled(true);
    Down();
    Up();
    EXPECT_EQ(button->ClickNum, 1);
    EXPECT_TRUE(button->isJiShi);
    Run(1.6);
    EXPECT_EQ(button->ClickNum, 0);
    EXPECT_EQ(Face(), "idle");
}

TEST_F(BrakeButtonTest, WithoutRecordAPressDoesNothing) {
    button->Init(nullptr);
    Down();
    Run(0.2);
    EXPECT_EQ(button->ClickNum, 0);
    EXPECT_EQ(Caption(), "连点3次远程刹车");
}

TEST_F(BrakeButtonTest, TheSendNamesTheBrakedCarEvenAfterASwitchAndTheAnswerBrakesItsCard) {
    Connect();
    panelService.SetBrake(0.5, true);
    StudentPageInfo* a = Open("DEV001");
    Taps({0.0, 0.3, 0.6}, 0.65);
    ASSERT_EQ(a->breakStatus, EBreakState::Breaking);
    // The event and the instruction must keep the car that was tapped, not take the one selected
    // now.
    Open("DEV003");   // the coach moves on before the completion
    ASSERT_TRUE(StepUntil([&] { return !HostArgs("OnDataBuriedPoint").empty(); }));
    auto events = HostArgs("OnDataBuriedPoint");
    ASSERT_EQ(events.size(), 1u);
    auto event = nlohmann::json::parse(events[0]);
    EXPECT_EQ(event["eventName"], "Robot_Brake");
    EXPECT_EQ(event["buriedPoint"]["vehicleId"], "DEV001");
    EXPECT_EQ(event["buriedPoint"]["stuId"], "U001");
    auto sent = Sent<SystemInstruction>(SmartDeviceType::SystemInstruction);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].deviceid(), "DEV001");
    EXPECT_EQ(sent[0].instructioncode(), 2);

    double t = 0;
    ASSERT_TRUE(StepUntil([&] {
        panelService.Tick(*sim, t += 0.05);
        return a->breakStatus == EBreakState::onBreak;
    }, 0.05f));
    // The shown car is another one: its button stays as it was.
    EXPECT_EQ(Caption(), "连点3次远程刹车");
}

TEST_F(BrakeButtonTest, ACompletionAfterTheButtonWentAwayDoesNotCrash) {
    Connect();
    Open("DEV001");
    Taps({0.0, 0.3, 0.6}, 0.65);
    engine::Object::DestroyImmediate(button->Owner());
    StepGame(0.5, 0.05f);
    // The instruction is still found once, while the completion for the destroyed button reports
    // no event.
    EXPECT_TRUE(HostArgs("OnDataBuriedPoint").empty());
    EXPECT_EQ(Sent<SystemInstruction>(SmartDeviceType::SystemInstruction).size(), 1u);
}

}  // namespace
