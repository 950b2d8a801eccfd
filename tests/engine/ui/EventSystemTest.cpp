/*
 * Sends presses, moves, touches and mouse input through an event system and checks which object
 * receives which event, and in what order. Recording components append short strings to a log
 * owned by the fixture, reached through a global pointer because the components are created by
 * type and get no reference to the test. Some tests feed the pointer directly with a phase and a
 * screen point; others queue input and need a frame to have it delivered. Button, toggle and
 * canvas group tests check the resulting state or click counts instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace uitest {
namespace {

// Points at the running fixture's log and is null otherwise; the recording components test it
// before writing.
std::vector<std::string>* gLog = nullptr;

// Logs every pointer event it gets as "<object>:<event>".
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IScrollHandler {
public:
    void OnPointerDown(PointerEventData&) override { Log("down"); }
    void OnPointerUp(PointerEventData&) override { Log("up"); }
    // The click count is part of the text, so a double click shows up as "click2" and not as a
    // second "click1".
    void OnPointerClick(PointerEventData& e) override { Log("click" + std::to_string(e.clickCount)); }
    void OnPointerEnter(PointerEventData&) override { Log("enter"); }
    void OnPointerExit(PointerEventData&) override { Log("exit"); }
    void OnBeginDrag(PointerEventData&) override { Log("begin"); }
    // Only the horizontal delta is logged, cut to a whole number; a purely vertical drag therefore
    // reads "drag0".
    void OnDrag(PointerEventData& e) override { Log("drag" + std::to_string(static_cast<int>(e.delta.x))); }
    void OnEndDrag(PointerEventData&) override { Log("end"); }
    void OnScroll(PointerEventData&) override { Log("scroll"); }

private:
    void Log(const std::string& what) {
        if (gLog) gLog->push_back(Name() + ":" + what);
    }
};

// Takes only clicks.
class ClickOnly : public Component, public IPointerClickHandler {
public:
    void OnPointerClick(PointerEventData&) override {
        if (gLog) gLog->push_back(Name() + ":click");
    }
};

class Events : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Set before the canvas and the event system are made, so no event can be raised without a
        // log to go to.
        gLog = &log_;
        canvas_ = MakeCanvas();
        system_ = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    }
    void TearDown() override {
        // Cleared before the base class tears down, so events raised while objects go away are not
        // logged, and no pointer to this fixture's log outlives it.
        gLog = nullptr;
        UiFixture::TearDown();
    }
    // A hit-testable rectangle (an image) at a canvas position.
    RectTransform* Box(const std::string& name, Transform* parent, Vector2 pos, Vector2 size = {200, 200}) {
        auto* rt = MakeRect(name, parent, pos, size);
        // Without a graphic the rectangle would not be found by the pointer's hit test.
        rt->Owner()->AddComponent<Image>();
        return rt;
    }
    // Canvas centre is (960, 540) on screen.
    static Vector2 At(float x, float y) { return {960 + x, 540 + y}; }
    // Press and release at one point without a frame between them. Both must carry the same id,
    // since the release is matched to the press by pointer.
    void Tap(Vector2 p, int id = 0) {
        system_->ProcessPointer(id, p, PointerPhase::Down);
        system_->ProcessPointer(id, p, PointerPhase::Up);
    }

    Canvas* canvas_ = nullptr;
    EventSystem* system_ = nullptr;
    std::vector<std::string> log_;
};

// A close button that frees its own panel while its click is delivered (a
// real tap): the notice stops there, later listeners of the gone button do
// not run, and the next tap goes on as usual.
TEST_F(Events, AButtonMayDestroyItsOwnPanelFromItsClick) {
    RectTransform* panel = Box("Panel", canvas_->GetTransform(), {0, 0}, {600, 600});
    auto* close = Box("Close", panel, {0, 0})->Owner()->AddComponent<Button>();
    // A handle turns empty when its object is destroyed, so the test can ask about the panel
    // afterwards without touching freed memory.
    Handle<SceneObject> panelHandle(panel->Owner());
    int later = 0;
    // The button is a child of the panel, so this destroys the very button whose listener list is
    // being run.
    close->onClick.AddListener([&] { Object::DestroyImmediate(panelHandle.Get()); });
    close->onClick.AddListener([&] { ++later; });
    Tap(At(0, 0));
    EXPECT_FALSE(panelHandle);
    EXPECT_EQ(later, 0);
    Frame();
    // The place where the button was is tapped again, to show that no reference to the gone object
    // is used on a later press.
    Tap(At(0, 0));
    Frame();
}

TEST_F(Events, TheTopmostObjectTakesThePointer) {
    auto* back = Box("Back", canvas_->GetTransform(), {0, 0}, {400, 400});
    back->Owner()->AddComponent<Recorder>();
    auto* front = Box("Front", canvas_->GetTransform(), {50, 0});  // later sibling: drawn on top
    front->Owner()->AddComponent<Recorder>();
    // x = 60 lies in both rectangles: the back one covers -200 to 200 and the front one -50 to
    // 150. The later tap at -150 lies in the back one alone.
    Tap(At(60, 0));
    EXPECT_EQ(log_, (std::vector<std::string>{"Front:enter", "Front:down", "Front:up", "Front:click1", "Front:exit"}));
    log_.clear();
    Tap(At(-150, 0));
    // Entry 0 is the enter event, which comes before the press, so the object that was pressed is
    // read from entry 1.
    EXPECT_EQ(log_.at(1), "Back:down");

    // A second canvas with a higher sorting order covers the first one.
    Canvas* top = MakeCanvas({1920, 1080}, 0, "Top");
    top->sortingOrder = 5;
    // Covers x from 35 to 85, so the same point as before now lies under three rectangles, and the
    // canvas order decides before the sibling order does.
    Box("Cover", top->GetTransform(), {60, 0}, {50, 50})->Owner()->AddComponent<Recorder>();
    log_.clear();
    Tap(At(60, 0));
    EXPECT_EQ(log_.at(1), "Cover:down");
    EXPECT_EQ(system_->RaycastFirst(At(60, 0)).gameObject.Get()->Name(), "Cover");
}

TEST_F(Events, RaycastTargetOffAndNonBlockingGroupsLetThePointerThrough) {
    Box("Back", canvas_->GetTransform(), {0, 0}, {400, 400})->Owner()->AddComponent<Recorder>();
    auto* label = Box("Label", canvas_->GetTransform(), {0, 0});
    // The label lies above the back image and covers the tapped point, so a hit on it would keep
    // the press from reaching the back.
    label->Owner()->GetComponent<Image>()->raycastTarget = false;
    auto* panel = Box("Panel", canvas_->GetTransform(), {0, 0}, {100, 100});
    auto* group = panel->Owner()->AddComponent<CanvasGroup>();
    // The panel's image is still a raycast target; the group alone lets the pointer pass.
    group->blocksRaycasts = false;
    Tap(At(0, 0));
    EXPECT_EQ(log_.at(1), "Back:down");
    EXPECT_TRUE(system_->IsPointerOverGameObjectAt(At(0, 0)));
    // The back image reaches 200 units from the centre, so (300, 300) is over nothing.
    EXPECT_FALSE(system_->IsPointerOverGameObjectAt(At(300, 300)));
}

TEST_F(Events, EventsBubbleToTheFirstAncestorThatHandlesThem) {
    auto* card = Box("Card", canvas_->GetTransform(), {0, 0}, {300, 300});
    card->Owner()->AddComponent<ClickOnly>();
    auto* icon = Box("Icon", card, {0, 0}, {50, 50});
    (void)icon;
    // The icon is hit but has no click handler, so the search climbs to its parent. The log shows
    // the card's name because the component logs the object it sits on.
    Tap(At(0, 0));
    EXPECT_EQ(log_, (std::vector<std::string>{"Card:click"}));
}

TEST_F(Events, ADragPastTheThresholdTakesOverFromTheClick) {
    auto* list = Box("List", canvas_->GetTransform(), {0, 0}, {600, 600});
    list->Owner()->AddComponent<Recorder>();
    auto* item = Box("Item", list, {0, 0}, {100, 100});
    auto* button = item->Owner()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    // The press stops at the item's button, so the list logs no "down". It still logs "enter",
    // which is given to ancestors of the hit object too.
    system_->ProcessPointer(0, At(0, 0), PointerPhase::Down);
    system_->ProcessPointer(0, At(5, 0), PointerPhase::Move);  // under the threshold of 10
    EXPECT_EQ(log_, (std::vector<std::string>{"List:enter"}));
    // Now 20 from the press point, past the threshold. The delta is measured from the last
    // position and not from the press: 20 - 5 = 15, then 50 - 20 = 30.
    system_->ProcessPointer(0, At(20, 0), PointerPhase::Move);
    system_->ProcessPointer(0, At(50, 0), PointerPhase::Move);
    system_->ProcessPointer(0, At(50, 0), PointerPhase::Up);
    EXPECT_EQ(log_, (std::vector<std::string>{"List:enter", "List:begin", "List:drag15", "List:drag30", "List:end",
                                              "List:exit"}));
    // The list took the drag while the button held the press. With two different objects the
    // release gives no click; compare the later test where one object takes both.
    EXPECT_EQ(clicks, 0);
    // A plain tap clicks again, so nothing of the drag is left over in the pointer's state.
    Tap(At(0, 0));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Events, ADragIsHandedToAnotherObject) {
    auto* outer = Box("Outer", canvas_->GetTransform(), {0, 0}, {800, 800});
    outer->Owner()->AddComponent<Recorder>();
    auto* inner = Box("Inner", outer, {0, 0}, {200, 200});
    auto* trigger = inner->Owner()->AddComponent<EventTrigger>();
    // The inner view sends every drag event on to the outer one.
    SceneObject* target = outer->Owner();
    // The same event data is passed on, so the outer object sees the original delta. All three
    // kinds are forwarded; without the last one the outer object would begin a drag and never see
    // it end.
    trigger->Add(EventTriggerType::BeginDrag,
                 [target](BaseEventData& e) { ExecuteEvents::Execute(target, e, ExecuteEvents::beginDragHandler); });
    trigger->Add(EventTriggerType::Drag,
                 [target](BaseEventData& e) { ExecuteEvents::Execute(target, e, ExecuteEvents::dragHandler); });
    trigger->Add(EventTriggerType::EndDrag,
                 [target](BaseEventData& e) { ExecuteEvents::Execute(target, e, ExecuteEvents::endDragHandler); });
    system_->ProcessPointer(3, At(0, 0), PointerPhase::Down);
    // 40 units straight up: past the threshold, with a horizontal delta of 0.
    system_->ProcessPointer(3, At(0, 40), PointerPhase::Move);
    system_->ProcessPointer(3, At(0, 40), PointerPhase::Up);
    EXPECT_EQ(log_, (std::vector<std::string>{"Outer:enter", "Outer:begin", "Outer:drag0", "Outer:end", "Outer:exit"}));
    // The lookup starts at the object itself and finds the trigger there, which is why the outer
    // object gets the drag only through forwarding.
    EXPECT_EQ(ExecuteEvents::GetEventHandler<IDragHandler>(inner->Owner()), inner->Owner());
}

TEST_F(Events, TouchesFromInputAreDeliveredFrameByFrame) {
    auto* box = Box("Box", canvas_->GetTransform(), {0, 0});
    box->Owner()->AddComponent<Recorder>();
    // Input is only queued here; the event system hands it out during the next frame.
    Input::TouchDown(1, At(0, 0));
    Frame();
    EXPECT_TRUE(system_->IsPointerOverGameObject(1));
    Input::TouchUp(1, At(0, 0));
    Frame();
    EXPECT_EQ(log_, (std::vector<std::string>{"Box:enter", "Box:down", "Box:up", "Box:click1", "Box:exit"}));
    // A second tap soon after on the same object counts two clicks.
    Input::TouchDown(1, At(0, 0));
    // Press and release are queued before the same frame this time, and neither may be lost. Two
    // frames are run before the log is read.
    Input::TouchUp(1, At(0, 0));
    Frame();
    Frame();
    EXPECT_EQ(log_.back(), "Box:exit");
    // The exit comes last when the touch ends, so the click is the entry before it.
    EXPECT_EQ(log_[log_.size() - 2], "Box:click2");
}

TEST_F(Events, MouseHoverEntersAndLeavesAndScrollGoesToTheObjectUnderIt) {
    auto* a = Box("A", canvas_->GetTransform(), {-200, 0});
    a->Owner()->AddComponent<Recorder>();
    auto* b = Box("B", canvas_->GetTransform(), {200, 0});
    b->Owner()->AddComponent<Recorder>();
    Input::MouseMove(At(-200, 0));
    Frame();
    Input::MouseMove(At(200, 0));
    // Queued together with the move. The pointer is moved first, so the scroll goes to B, where
    // the mouse is now, and not to A, where it was.
    Input::MouseScroll({0, 1});
    Frame();
    EXPECT_EQ(log_, (std::vector<std::string>{"A:enter", "A:exit", "B:enter", "B:scroll"}));
}

TEST_F(Events, NonInteractableButtonsAndGroupsDoNotClick) {
    auto* rt = Box("Btn", canvas_->GetTransform(), {0, 0});
    auto* button = rt->Owner()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    button->SetInteractable(false);
    Tap(At(0, 0));
    button->SetInteractable(true);
    // The group sits on the canvas object, above the button. The button's own flag is switched
    // back on first, so that the group alone blocks the second tap.
    auto* group = canvas_->Owner()->AddComponent<CanvasGroup>();
    group->interactable = false;
    Tap(At(0, 0));
    // Covers both blocked taps at once.
    EXPECT_EQ(clicks, 0);
    group->interactable = true;
    Tap(At(0, 0));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(system_->currentSelectedGameObject(), rt->Owner());
}

// A trigger that handles the kinds itself, as listener components do.
class Listener : public EventTrigger {
public:
    void OnPointerDown(PointerEventData&) override { Log("down"); }
    void OnPointerUp(PointerEventData&) override { Log("up"); }
    void OnPointerClick(PointerEventData&) override { Log("click"); }
    void OnBeginDrag(PointerEventData&) override { Log("begin"); }
    void OnDrag(PointerEventData&) override { Log("drag"); }
    void OnEndDrag(PointerEventData&) override { Log("end"); }

private:
    // Logs no object name, since a single listener object is used.
    void Log(const std::string& what) {
        if (gLog) gLog->push_back(what);
    }
};

TEST_F(Events, OneObjectTakingPressAndDragGetsUpClickAndEndInThatOrder) {
    Box("Item", canvas_->GetTransform(), {0, 0})->Owner()->AddComponent<Listener>();
    Tap(At(0, 0));
    EXPECT_EQ(log_, (std::vector<std::string>{"down", "up", "click"}));
    log_.clear();
    system_->ProcessPointer(0, At(0, 0), PointerPhase::Down);
    // 30 units is past the threshold but well inside the box, which reaches 100 from its centre,
    // so the release still lands on the pressed object.
    system_->ProcessPointer(0, At(0, 30), PointerPhase::Move);
    system_->ProcessPointer(0, At(0, 30), PointerPhase::Up);
    // Released over the same object: the click still comes (listeners that
    // want clicks without drags check for a drag themselves).
    EXPECT_EQ(log_, (std::vector<std::string>{"down", "begin", "drag", "up", "click", "end"}));
}

TEST_F(Events, TappingTogglesOfAGroupSwitchesBetweenThem) {
    auto* group = canvas_->Owner()->AddComponent<ToggleGroup>();
    Toggle* toggles[2];
    for (int i = 0; i < 2; ++i) {
        auto* rt = Box("T" + std::to_string(i), canvas_->GetTransform(), {i * 300.0f, 0});
        toggles[i] = rt->Owner()->AddComponent<Toggle>();
        // The states are set before the toggles join, so the group starts with exactly one on.
        toggles[i]->SetIsOnWithoutNotify(i == 0);
        toggles[i]->SetGroup(group);
    }
    Tap(At(300, 0));
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_TRUE(toggles[1]->isOn());
    Tap(At(300, 0));  // the group keeps one on
    EXPECT_TRUE(toggles[1]->isOn());
}

}  // namespace
}  // namespace uitest
