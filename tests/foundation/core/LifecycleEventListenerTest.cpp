/*
 * Checks that a listener component passes engine callbacks on to assignable actions, and that its
 * delayed calls keep their timing. Each test gets its own loop on a manual clock and one scene
 * object, so time moves only through Step. The usual path is Get to attach the listener,
 * assignment of actions that count or record, then steps or activation changes, and last a look at
 * what was recorded.
 */
#include "foundation/LifecycleEventListener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"

using qorvi::Util::LifecycleEventListener;

namespace {

class LifecycleTest : public testing::Test {
protected:
    // Declared before the loop: the callbacks still run (disable, destroy)
    // when the loop tears the scene down after the test body.
    std::vector<std::string> seen;
    int fixed = 0;
    engine::Loop loop{engine::ManualClock{}};
    engine::SceneObject* go = engine::SceneObject::Create("Car");
};

TEST_F(LifecycleTest, GetAddsOneListenerOnly) {
    auto* a = LifecycleEventListener::Get(go);
    EXPECT_EQ(LifecycleEventListener::Get(go), a);
    EXPECT_EQ(go->GetComponents<LifecycleEventListener>().size(), 1u);
    EXPECT_THROW(LifecycleEventListener::Get(nullptr), std::invalid_argument);
}

TEST_F(LifecycleTest, ForwardsFrameAndActivationCallbacks) {
    auto* l = LifecycleEventListener::Get(go);
    l->onStart = [&] { seen.push_back("start"); };
    l->onUpdate = [&] { seen.push_back("update"); };
    l->onAfterUpdate = [&] { seen.push_back("late"); };
    l->onDisable = [&] { seen.push_back("disable"); };
    l->onEnable = [&] { seen.push_back("enable"); };
    l->onPhysicsStep = [&] { ++fixed; };
    // One frame of 0.04 s is long enough for two physics steps, while start, update and late run
    // once. The expected list has no "enable", because that action was assigned after Get had
    // already attached the component.
    loop.Step(0.04f);
    EXPECT_EQ(seen, (std::vector<std::string>{"start", "update", "late"}));
    EXPECT_EQ(fixed, 2);
    // No step follows, so both callbacks have to run inside SetActive itself.
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(seen.back(), "enable");
    EXPECT_EQ(seen[seen.size() - 2], "disable");
}

TEST_F(LifecycleTest, DestructionRunsOnDestroyOnceAndCancelsPendingCalls) {
    auto* l = LifecycleEventListener::Get(go);
    int destroyed = 0, invoked = 0, updates = 0;
    l->onDestroy = [&] { ++destroyed; };
    l->onDestroy += [&] { ++destroyed; };
    l->onUpdate = [&] { ++updates; };
    l->Invoke([&] { ++invoked; }, 0.5f);
    loop.Step(0.1f);
    // Both chained actions must have run by the time this call returns.
    engine::Object::DestroyImmediate(go);
    EXPECT_EQ(destroyed, 2);  // both actions of the chain
    // These steps add 1 s and so pass the 0.5 s at which the pending call was due; without them
    // the zero below would prove nothing.
    for (int i = 0; i < 10; ++i) loop.Step(0.1f);
    EXPECT_EQ(invoked, 0);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(LifecycleTest, LaterInvokeReplacesTheActionButNotTheSchedule) {
    auto* l = LifecycleEventListener::Get(go);
    std::vector<std::string> runs;
    l->Invoke([&] { runs.push_back("first"); }, 1.0f);
    l->Invoke([&] { runs.push_back("second"); }, 2.0f);
    // 25 steps make 2.5 s, which passes both due times. Two entries stay scheduled, at 1 s and 2
    // s, but they share one stored action, so "second" runs twice.
    for (int i = 0; i < 25; ++i) loop.Step(0.1f);
    EXPECT_EQ(runs, (std::vector<std::string>{"second", "second"}));
}

TEST_F(LifecycleTest, CancelInvokeDropsScheduledCalls) {
    auto* l = LifecycleEventListener::Get(go);
    l->CancelInvoke();  // nothing scheduled: nothing happens
    int runs = 0;
    l->InvokeRepeating([&] { ++runs; }, 0.2f, 0.2f);
    // 0.6 s holds the calls at 0.2, 0.4 and 0.6 s, hence three runs.
    for (int i = 0; i < 6; ++i) loop.Step(0.1f);
    EXPECT_EQ(runs, 3);
    l->CancelInvoke();
    for (int i = 0; i < 6; ++i) loop.Step(0.1f);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(l->_onInvoke);
}

TEST_F(LifecycleTest, ByNameInvokeIsRefused) {
    auto* l = LifecycleEventListener::Get(go);
    try {
        l->Invoke(std::string_view("InvokeHandle"), 1.0f);
        // Reached when nothing was thrown; a refused call leaves through the catch below.
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "请使用Invoke(Action methodAction, float time)");
    }
    EXPECT_FALSE(l->IsInvoking());
}

}  // namespace
