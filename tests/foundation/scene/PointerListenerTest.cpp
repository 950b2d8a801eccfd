/*
 * Feeds hand-made pointer phases and selection changes to an event system and checks which
 * callbacks two kinds of listener raise, and in what order. The fixture builds a fresh canvas with
 * one image for each test; its press, move and release helpers send pointer 0 to the canvas
 * centre, where the image lies. Subscribed handlers append names to a shared log, which is mostly
 * compared as a whole, so a missing, extra or swapped callback fails the test. Selection is set
 * directly on the event system.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "foundation/EventTriggerListener.h"
#include "foundation/TriggerListener.h"

using engine::PointerPhase;
using engine::SceneObject;
using engine::Vector2;
using qorvi::Util::TriggerListener;
using Log = std::vector<std::string>;

namespace {

// A 1920 x 1080 overlay canvas with one 200 x 200 image in its centre and an event system.
class PointerTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        engine::Screen::Reset();
        engine::Input::Reset();
        hook = engine::Input::Attach(loop);
        auto* c = SceneObject::Create("Canvas");
        c->AddComponent<engine::RectTransform>();
        auto* canvas = c->AddComponent<engine::Canvas>();
        auto* scaler = c->AddComponent<engine::CanvasScaler>();
        scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
        // kCentre is half of this size, 960 by 540, so the item covers x from 860 to 1060 and the
        // longest move used here, 60, ends at 1020, still on it.
        scaler->referenceResolution = {1920, 1080};
        canvas->Refresh();
        item = SceneObject::Create("item", c->GetTransform());
        item->AddComponent<engine::RectTransform>()->SetSizeDelta({200, 200});
        item->AddComponent<engine::Image>();
        system = SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        system->readInput = false;
    }
    void TearDown() override {
        // Detach needs both the loop and the handle that Attach returned, so it runs here, while
        // the loop member still exists.
        engine::Input::Detach(loop, hook);
        engine::Input::Reset();
        engine::Screen::Reset();
        engine::Log::SetStderr(true);
    }
    void Press() { system->ProcessPointer(0, kCentre, PointerPhase::Down); }
    void Move(float dx) { system->ProcessPointer(0, {kCentre.x + dx, kCentre.y}, PointerPhase::Move); }
    void Release(float dx = 0) { system->ProcessPointer(0, {kCentre.x + dx, kCentre.y}, PointerPhase::Up); }

    // Every field of a TriggerListener writes its name.
    void Record(TriggerListener* t) {
        // Makes one handler per name. The inner lambda keeps only the pointer to the name, which
        // is enough because string literals are passed; each call also checks that the reported
        // object is the item.
        auto h = [this](const char* name) {
            return [this, name](SceneObject* o, engine::PointerEventData&) {
                EXPECT_EQ(o, item);
                log.push_back(name);
            };
        };
        t->onPointerDown += h("down");
        t->onBeginDrag += h("begin");
        t->onDrag += h("drag");
        t->onEndDrag += h("end");
        t->onPointerUp += h("up");
        t->onScrollClick += h("scrollClick");
        t->onClick += h("click");
        t->onEnter += h("enter");
        t->onExit += h("exit");
    }

    static constexpr Vector2 kCentre{960, 540};
    engine::Loop loop{engine::ManualClock{}};
    int hook = 0;
    SceneObject* item = nullptr;
    engine::EventSystem* system = nullptr;
    Log log;
};

TEST_F(PointerTest, GetGivesOneListenerWhoseSubscribersAccumulate) {
    auto* l = EventTriggerListener::Get(item);
    EXPECT_EQ(EventTriggerListener::Get(item), l);
    // Both handlers go on the same listener through +=, so the exit runs them in the order they
    // were added.
    l->onExit += [this](SceneObject* o) { log.push_back("first:" + o->Name()); };
    EventTriggerListener::Get(item)->onExit += [this](SceneObject*) { log.push_back("second"); };
    Press();
    Release();  // a lifted finger leaves the object: exit
    EXPECT_EQ(log, (Log{"first:item", "second"}));
}

TEST_F(PointerTest, EventTriggerListenerPassesTheObjectForEachKind) {
    auto* l = EventTriggerListener::Get(item);
    int entryRuns = 0;
    l->Add(engine::EventTriggerType::PointerClick, [&](engine::BaseEventData&) { ++entryRuns; });
    // The pairs hold the addresses of the fields so that one loop can subscribe to five of them;
    // the handler stores its own std::string copy of the name.
    for (auto [field, name] : {std::pair{&l->onDown, "down"}, {&l->onUp, "up"}, {&l->onClick, "click"},
                               {&l->onEnter, "enter"}, {&l->OnDragPoint, "drag"}})
        *field += [this, name = std::string(name)](SceneObject*) { log.push_back(name); };
    Press();
    Move(40);
    Release(40);
    EXPECT_EQ(log, (Log{"enter", "down", "drag", "up", "click"}));
    EXPECT_EQ(entryRuns, 0) << "the trigger's own entries do not run for these kinds";
}

TEST_F(PointerTest, ADragIsNoClick) {
    auto* t = TriggerListener::Get(item);
    Record(t);
    Press();
    // The first move yields both begin and drag, the second only drag, which gives the two drag
    // entries in the expected log.
    Move(30);
    Move(60);
    Release(60);
    // the event system reports the release before the end of the drag
    EXPECT_EQ(log, (Log{"enter", "down", "begin", "drag", "drag", "up", "end", "exit"}));
    EXPECT_FALSE(t->CheckScrollClick());
}

TEST_F(PointerTest, APressWithoutMovementIsAScrollClickAndAClick) {
    auto* t = TriggerListener::Get(item);
    Record(t);
    Press();
    Release();
    // scrollClick is raised by the release, ahead of up: the drag test makes the same press and
    // gets none.
    EXPECT_EQ(log, (Log{"enter", "down", "scrollClick", "up", "click", "exit"}));
    EXPECT_TRUE(t->CheckScrollClick()) << "left set until a drag begins";
}

TEST_F(PointerTest, ListenersWithoutSubscribersIgnoreEverything) {
    engine::LogCapture logged(engine::LogLevel::Warning);
    auto* t = TriggerListener::Get(item);
    auto* other = SceneObject::Create("other", item->GetTransform());
    auto* e = EventTriggerListener::Get(other);
    Press();
    Move(50);
    Release(50);
    // The drag before has cleared the scroll-click mark; this press without movement sets it
    // again, which the CheckScrollClick below relies on.
    Press();
    Release();
    system->SetSelectedGameObject(item);
    loop.Step(0.03f);
    // Nothing subscribed, so nothing failed or was reported, and the
    // listeners are still the ones each object carries.
    EXPECT_EQ(logged.All(), "");
    EXPECT_EQ(TriggerListener::Get(item), t);
    EXPECT_EQ(EventTriggerListener::Get(other), e);
    EXPECT_TRUE(t->CheckScrollClick()) << "the last press did not drag";
    EXPECT_EQ(system->currentSelectedGameObject(), item);
}

TEST_F(PointerTest, SelectionReachesBothListenerKinds) {
    auto* a = EventTriggerListener::Get(item);
    a->onSelect += [this](SceneObject*) { log.push_back("etl-select"); };
    a->onUpdateSelect += [this](SceneObject*) { log.push_back("etl-update"); };
    auto* other = SceneObject::Create("other");
    auto* t = TriggerListener::Get(other);
    t->onSelect += [this](SceneObject* o, engine::BaseEventData&) { log.push_back("tl-select:" + o->Name()); };
    system->SetSelectedGameObject(item);
    // The update callback needs a step while the item is selected. The select callbacks come from
    // inside SetSelectedGameObject, as no step follows the second selection.
    loop.Step(0.03f);
    system->SetSelectedGameObject(other);
    EXPECT_EQ(log.front(), "etl-select");
    EXPECT_EQ(log.back(), "tl-select:other");
    EXPECT_NE(std::find(log.begin(), log.end(), "etl-update"), log.end());
}

}  // namespace
