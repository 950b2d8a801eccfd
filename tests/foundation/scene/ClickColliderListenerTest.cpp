/*
 * Checks two listener components: one that turns pointer clicks into throttled, single and double
 * click reports, and one that forwards physics contacts to callback fields. The click tests call
 * the listener directly and step a manual clock, because both throttle and double-click window
 * depend on real time. The single-click report waits in a TimerUtil timer, so that fixture clears
 * the timers around each test. The collider tests place boxes in a scene and step the physics, and
 * they also cover the static last listener that isTrigger works through.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/EventData.h"
#include "foundation/ClickListener.h"
#include "foundation/ColliderListener.h"
#include "foundation/TimerUtil.h"

using qorvi::Util::ClickListener;
using qorvi::Util::ColliderListener;
using qorvi::Util::TimerUtil;

namespace {

class ClickTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        TimerUtil::ClearAll();
        // The name matters: the click tests look up the pending single-click timer under the flag
        // btn.
        button = engine::SceneObject::Create("btn");
    }
    void TearDown() override {
        TimerUtil::ClearAll();
        engine::Log::SetStderr(true);
    }
    // Frames of 0.05 s until `seconds` have passed.
    void Wait(double seconds) {
        // Adding 0.5 rounds to the nearest frame. 0.3 / 0.05 can come out just under 6, and the
        // cast alone would then drop a frame.
        const int frames = static_cast<int>(seconds / 0.05 + 0.5);
        for (int i = 0; i < frames; ++i) loop.Step(0.05f);
    }
    void Click(ClickListener* l) {
        engine::PointerEventData data;
        l->OnPointerClick(data);
    }
    // Single and double reports with the real time they came at.
    void Watch(ClickListener* l) {
        // The double-click handler comes first and the single-click handler second.
        l->OnDoubleClick([this](engine::SceneObject* o) { doubles.push_back(Report(o)); },
                         [this](engine::SceneObject* o) { singles.push_back(Report(o)); });
    }
    // Also checks that the handler received the clicked object, so each recorded time proves both.
    double Report(engine::SceneObject* o) {
        EXPECT_EQ(o, button);
        return engine::Time::RealtimeSinceStartup();
    }

    engine::Loop loop{engine::ManualClock{}};
    engine::SceneObject* button = nullptr;
    std::vector<double> singles, doubles;
};

TEST_F(ClickTest, ThrottleLetsOneClickPerSafeTimeWhileTheOthersRunEveryTime) {
    Wait(2);
    // The second argument is the safe time, here one second that has to pass between two onClick
    // calls.
    auto* l = ClickListener::Get(button, 1.0f);
    int throttled = 0, plain = 0, carried = 0;
    l->onClick = [&](engine::SceneObject* o) { EXPECT_EQ(o, button); ++throttled; };
    l->onClickAction = [&] { ++plain; };
    l->onClickCarryEventData = [&](engine::SceneObject*, engine::PointerEventData&) { ++carried; };
    for (int i = 0; i < 3; ++i) {  // 0, 0.4, 0.8 s
        Click(l);
        Wait(0.4);
    }
    // All three clicks fall within 0.8 s, so only the first passes the throttle; the other two
    // callbacks are not throttled.
    EXPECT_EQ(throttled, 1);
    EXPECT_EQ(plain, 3);
    EXPECT_EQ(carried, 3);
    Click(l);  // 1.2 s after the first
    EXPECT_EQ(throttled, 2);
    EXPECT_EQ(ClickListener::Get(button, 1.0f), l) << "one listener per object";
    Click(l);  // Get reset the throttle
    EXPECT_EQ(throttled, 3);
}

TEST_F(ClickTest, AListenerAddedWithoutGetNeverThrottles) {
    Wait(1);
    auto* l = button->AddComponent<ClickListener>();
    // A safe time of 0 lets clicks through even when no time passes between them.
    EXPECT_EQ(l->safeTime, 0.0f);
    int n = 0;
    l->onClick = [&](engine::SceneObject*) { ++n; };
    Click(l);
    Click(l);
    Click(l);
    EXPECT_EQ(n, 3);
}

TEST_F(ClickTest, TwoClicksInsideTheWindowAreOneDoubleClick) {
    // Moves real time well past 0, the initial time of the last click, so the first click is not
    // taken as the second of a pair.
    Wait(2);
    auto* l = ClickListener::Get(button, 0);
    Watch(l);
    Click(l);
    Wait(0.3);
    // Capturing starts after the first click, so the message must come from the second.
    engine::LogCapture log;
    Click(l);
    ASSERT_EQ(doubles.size(), 1u);
    EXPECT_NEAR(doubles[0], 2.3, 1e-6) << "reported at once";
    EXPECT_TRUE(log.Contains("ClickListener 触发双击"));
    EXPECT_FALSE(TimerUtil::HasTimer("btn")) << "the single-click timer was stopped";
    // Runs past the moment the single click would have been reported, to show that it was really
    // cancelled.
    Wait(2);
    EXPECT_TRUE(singles.empty());
}

TEST_F(ClickTest, ClicksFurtherApartAreTwoSingleClicksHalfASecondLate) {
    Wait(2);
    auto* l = ClickListener::Get(button, 0);
    Watch(l);
    Click(l);
    // The window is half a second. The first report is due at 2.5, before the second click at 2.6,
    // whose own report is due at 3.1; the tolerance allows one frame.
    Wait(0.6);
    Click(l);
    Wait(1);
    ASSERT_EQ(singles.size(), 2u);
    EXPECT_NEAR(singles[0], 2.5, 0.051);
    EXPECT_NEAR(singles[1], 3.1, 0.051);
    EXPECT_TRUE(doubles.empty());
}

TEST_F(ClickTest, FirstClickSoonAfterStartUpStillReportsASingleClick) {
    auto* l = ClickListener::Get(button, 0);  // real time 0: inside the window of the initial time 0
    Watch(l);
    Click(l);
    Wait(1);
    ASSERT_EQ(singles.size(), 1u);
    // The count must return to zero after the report, or the next click would be taken as the
    // second of a pair.
    EXPECT_EQ(l->ClickCount(), 0.0f);
}

// Clicks come at 2.0, 2.2, 2.4 and 2.6, each within the window of the one before, yet they form
// two pairs and not three.
TEST_F(ClickTest, AfterADoubleClickTheNextClickWaitsForAPartner) {
    Wait(2);
    auto* l = ClickListener::Get(button, 0);
    Watch(l);
    Click(l);
    Wait(0.2);
    Click(l);
    ASSERT_EQ(doubles.size(), 1u);
    Wait(0.2);
    Click(l);  // third: counted, no timer, nothing reported
    EXPECT_FALSE(TimerUtil::HasTimer("btn"));
    EXPECT_EQ(doubles.size(), 1u);
    Wait(0.2);
    Click(l);  // fourth: another double click
    EXPECT_EQ(doubles.size(), 2u);
    Wait(1);
    EXPECT_TRUE(singles.empty());
}

TEST_F(ClickTest, WithoutADoubleClickHandlerNoTimerStarts) {
    Wait(2);
    auto* l = ClickListener::Get(button, 0);
    // The single-click handler alone is not enough: without a double-click handler no timer
    // starts, so it is never called.
    l->OnDoubleClick(nullptr, [this](engine::SceneObject* o) { singles.push_back(Report(o)); });
    Click(l);
    Click(l);
    EXPECT_EQ(TimerUtil::Count(), 0u);
    Wait(1);
    EXPECT_TRUE(singles.empty());
}

TEST_F(ClickTest, APendingSingleClickOfADestroyedListenerDoesNothing) {
    Wait(2);
    auto* l = ClickListener::Get(button, 0);
    Watch(l);
    Click(l);
    // The timer is not part of the button and still runs out, so its callback has to notice that
    // the listener is gone.
    engine::Object::DestroyImmediate(button);
    Wait(1);
    EXPECT_TRUE(singles.empty());
}

// ---- collider listener ----

class ColliderTest : public testing::Test {
protected:
    ColliderTest() { engine::Log::SetStderr(false); }
    ~ColliderTest() override { engine::Log::SetStderr(true); }
    engine::SceneObject* Box(const char* name, engine::Vector3 pos) {
        auto* o = engine::SceneObject::Create(name);
        o->GetTransform()->SetPosition(pos);
        o->AddComponent<engine::BoxCollider>()->size = {1, 1, 1};
        return o;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) loop.Step(0.02f);
    }
    engine::Loop loop{engine::ManualClock{}};
};

TEST_F(ColliderTest, AnObjectWithoutAColliderIsRefused) {
    auto* bare = engine::SceneObject::Create("bare");
    EXPECT_THROW(ColliderListener::Get(bare), std::invalid_argument);
    // The check comes before the component is added, so a refused object stays unchanged.
    EXPECT_EQ(bare->GetComponent<ColliderListener>(), nullptr);
}

TEST_F(ColliderTest, GetReturnsOneEnabledListenerAndIsTriggerFollowsTheLastGot) {
    auto* a = Box("a", {0, 0, 0});
    auto* b = Box("b", {5, 0, 0});
    auto* la = ColliderListener::Get(a);
    // Disabled on purpose, because Get is expected to enable an existing listener again as well as
    // return it.
    la->SetEnabled(false);
    EXPECT_EQ(ColliderListener::Get(a), la);
    EXPECT_TRUE(la->Enabled());
    la->isTrigger(true);
    EXPECT_TRUE(a->GetComponent<engine::BoxCollider>()->isTrigger);

    // The result is ignored; the call is made because Get also records b's listener as the last
    // one.
    ColliderListener::Get(b);
    la->isTrigger(true);  // through the older listener: acts on b
    EXPECT_TRUE(b->GetComponent<engine::BoxCollider>()->isTrigger);
    // Makes the two colliders differ, so the getter below can only return true by reading b.
    a->GetComponent<engine::BoxCollider>()->isTrigger = false;
    EXPECT_TRUE(la->isTrigger()) << "reads b's collider";
}

TEST_F(ColliderTest, TheLastListenerIsHeldWeakly) {
    auto* a = Box("a", {0, 0, 0});
    auto* la = ColliderListener::Get(a);
    auto* b = Box("b", {5, 0, 0});
    auto* lb = ColliderListener::Get(b);
    EXPECT_EQ(ColliderListener::LastListener().Get(), lb);
    engine::Object::DestroyImmediate(b);
    // Destroying the last listener leaves none; it does not fall back to a's.
    EXPECT_EQ(ColliderListener::LastListener().Get(), nullptr);
    // Even on a live listener the call throws once the last one is gone, and it must not touch
    // that listener's own collider.
    EXPECT_THROW(la->isTrigger(true), std::logic_error);
    EXPECT_THROW((void)la->isTrigger(), std::logic_error);
    EXPECT_FALSE(a->GetComponent<engine::BoxCollider>()->isTrigger);
}

TEST_F(ColliderTest, ContactEventsReachTheirFieldsWithTheListenersObject) {
    auto* gate = Box("gate", {0, 0, 0});
    auto* listener = ColliderListener::Get(gate);
    listener->isTrigger(true);
    std::vector<std::string> seen;
    listener->onTriggerEnter = [&](engine::SceneObject* self, engine::Collider* other) {
        seen.push_back(self->Name() + "<" + other->Owner()->Name());
    };
    listener->onParticleCollision = [&](engine::SceneObject* self) { seen.push_back("particle:" + self->Name()); };
    listener->onParticleTrigger = [&](engine::SceneObject* self) { seen.push_back("ptrigger:" + self->Name()); };
    // onTriggerExit and the collision fields stay unset: their events are ignored.

    auto* car = Box("car", {0, 0, 0});
    // A kinematic body is not moved by gravity, so the car stays exactly where the test puts it.
    car->AddComponent<engine::Rigidbody>()->SetKinematic(true);
    Steps(2);
    // Five units away the two unit boxes no longer overlap, which ends the contact.
    car->GetTransform()->SetPosition({5, 0, 0});
    Steps(2);
    auto* rain = engine::SceneObject::Create("rain");
    // The particle events are sent directly, so no particle system has to be simulated.
    engine::Physics::SendParticleCollision(gate, rain);
    engine::Physics::SendParticleTrigger(gate);
    // The car overlaps the gate for two steps but is reported once, because enter marks only the
    // start of a contact.
    EXPECT_EQ(seen, (std::vector<std::string>{"gate<car", "particle:gate", "ptrigger:gate"}));
}

TEST_F(ColliderTest, CollisionsCarryTheCollisionData) {
    // A box of height 1 centred at -0.5 has its top at y = 0, below the ball that starts at y = 1.
    auto* floor = Box("floor", {0, -0.5f, 0});
    floor->GetComponent<engine::BoxCollider>()->size = {10, 1, 10};
    auto* listener = ColliderListener::Get(floor);
    std::vector<std::string> seen;
    listener->onCollisionEnter = [&](engine::SceneObject* self, const engine::Collision& c) {
        seen.push_back("enter:" + self->Name() + "<" + c.gameObject->Name());
    };
    listener->onCollisionExit = [&](engine::SceneObject* self, const engine::Collision& c) {
        seen.push_back("exit:" + self->Name() + "<" + c.gameObject->Name());
    };
    int stays = 0;
    listener->onCollisionStay = [&](engine::SceneObject*, const engine::Collision&) { ++stays; };
    auto* ball = engine::SceneObject::Create("ball");
    ball->GetTransform()->SetPosition({0, 1, 0});
    ball->AddComponent<engine::SphereCollider>();
    auto* rb = ball->AddComponent<engine::Rigidbody>();
    // 60 steps of 0.02 s are 1.2 s, time enough to fall and then rest on the floor for well over
    // ten stay events.
    Steps(60);
    // Takes the ball out of gravity's reach before it is lifted, so it cannot fall back and cause
    // a second enter.
    rb->SetKinematic(true);
    ball->GetTransform()->SetPosition({0, 5, 0});
    Steps(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"enter:floor<ball", "exit:floor<ball"}));
    EXPECT_GT(stays, 10);
}

}  // namespace
