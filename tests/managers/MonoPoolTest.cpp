/*
 * Tests the object that runs per-frame callbacks and routines, and the manager that lends out
 * copies of a prototype. Both are reached through Instance(); the host is a component on a scene
 * object and is made again after that object is destroyed, while the pool manager stays and only
 * its root object is replaced. Subscribing is tried from several threads at once while the main
 * thread keeps stepping frames. For pools, reading pools[name] takes an object out and assigning
 * to it gives one back, so an innocent-looking read changes the count.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Transform.h"
#include "managers/MonoManager.h"
#include "managers/PoolManager.h"
#include "tests/managers/ManagerFixture.h"

using qorvi::Manager::MonoManager;
using qorvi::Manager::PoolManager;

class MonoManagerTest : public ManagerTest {};

TEST_F(MonoManagerTest, SubscribersAddedFromOtherThreadsRunOnTheMainThreadEachFrame) {
    MonoManager* host = MonoManager::Instance();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Name(), "MonoManager");
    EXPECT_EQ(MonoManager::Instance(), host);

    const auto mainId = std::this_thread::get_id();
    std::atomic<int> calls{0};
    std::atomic<int> offMain{0};
    std::vector<int> ids(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Each thread writes only its own slot, so the vector needs no lock. The ids are read
            // after the joins.
            ids[t] = host->OnUpdate.Add([&] {
                ++calls;
                if (std::this_thread::get_id() != mainId) ++offMain;
            });
        });
    // The frame loop runs while the other threads subscribe.
    for (int i = 0; i < 5; ++i) Frame();
    for (auto& th : threads) th.join();
    EXPECT_EQ(host->OnUpdate.Count(), 8);

    // The count reached so far depends on how the threads were scheduled, so it starts anew. From
    // here each frame adds exactly 8.
    calls = 0;
    Frame();
    EXPECT_EQ(calls.load(), 8);
    Frame();
    EXPECT_EQ(calls.load(), 16);
    // Covers the early frames too, when callbacks were being added from other threads while the
    // loop ran.
    EXPECT_EQ(offMain.load(), 0);

    std::thread remover([&] {
        // Half of the eight are removed, again off the main thread, which leaves 4 calls a frame.
        for (int i = 0; i < 4; ++i) host->OnUpdate.Remove(ids[i]);
    });
    remover.join();
    calls = 0;
    Frame();
    EXPECT_EQ(calls.load(), 4);
}

TEST_F(MonoManagerTest, LateAndFixedSubscribersAndDisableDropsAll) {
    MonoManager* host = MonoManager::Instance();
    std::vector<char> order;
    host->OnUpdate.Add([&] { order.push_back('u'); });
    host->OnLateUpdate.Add([&] { order.push_back('l'); });
    host->OnFixUpdate.Add([&] { order.push_back('f'); });
    Frame(0.02f);  // exactly one fixed step
    // The order within a frame is fixed step, update, late update, whatever the order of
    // subscribing.
    EXPECT_EQ(std::string(order.begin(), order.end()), "ful");

    // Disabling the host drops its subscribers for good. Enabling it again does not bring them
    // back, so a user of these events has to add its callbacks anew.
    host->SetEnabled(false);
    host->SetEnabled(true);
    order.clear();
    Frame(0.02f);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(host->OnUpdate.Count() + host->OnLateUpdate.Count() + host->OnFixUpdate.Count(), 0);
}

TEST_F(MonoManagerTest, HostedRoutineEndsWithTheHostObject) {
    MonoManager* host = MonoManager::Instance();
    int resumed = 0;
    // The counter comes in as a parameter, since a coroutine keeps copies of its parameters in its
    // own frame, whereas captures would live in the lambda object.
    auto routine = [](int* counter) -> engine::Routine {
        for (;;) {
            co_await engine::NextFrame();
            ++*counter;
        }
    };
    // The handle turns false once the component is destroyed. The raw pointer `host` must not be
    // used after that.
    engine::Handle<MonoManager> first = host;
    host->StartRoutine(routine(&resumed));
    Frames(3);
    EXPECT_EQ(resumed, 3);
    // Destroying the owner ends the routine with it: two more frames leave the count at 3.
    engine::Object::DestroyImmediate(host->Owner());
    Frames(2);
    EXPECT_EQ(resumed, 3);
    EXPECT_FALSE(first);
    // A new host is made on demand.
    engine::Handle<MonoManager> again = MonoManager::Instance();
    EXPECT_TRUE(again);
}

class PoolManagerTest : public ManagerTest {
protected:
    // The position is changed from the default, so a prototype is not just an empty object.
    engine::SceneObject* Prototype(const std::string& name) {
        auto* o = engine::SceneObject::Create(name);
        o->GetTransform()->SetLocalPosition({1, 2, 3});
        return o;
    }
    // Bound when the fixture is built, after the base class has made the loop.
    PoolManager& pools = PoolManager::Instance();
};

TEST_F(PoolManagerTest, CapacityTakesReturnsAndTheLeftCountLog) {
    // Capacity 2 fills the pool with two copies at once and parks the prototype beside them, so
    // the root has 3 children.
    pools.CreatePool("bullet", 2, Prototype("proto"));
    engine::SceneObject* root = pools.GetPoolRootObject();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "PoolManagerRoot");
    EXPECT_EQ(root->ChildCount(), 3);  // the prototype and two copies, all parked
    for (int i = 0; i < root->ChildCount(); ++i) EXPECT_FALSE(root->Child(i)->ActiveSelf());

    engine::LogCapture log;
    // Turning pools["bullet"] into a pointer takes an object out, switches it on and names it
    // after the pool.
    engine::SceneObject* a = pools["bullet"];
    engine::SceneObject* b = pools["bullet"];
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_EQ(a->Name(), "bullet");
    EXPECT_FALSE(log.Contains("left count"));

    // Both copies are out, so this third take finds the pool empty. It logs "0 / 2" and makes an
    // extra object rather than returning null.
    engine::SceneObject* c = pools["bullet"];
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(log.Contains("PoolManager get [bullet] left count 0 / 2"));
    EXPECT_TRUE(c->ActiveSelf());
    EXPECT_EQ(c->Name(), "bullet");
    EXPECT_EQ(c->Parent(), root);

    // Handles are needed because one of the three is destroyed below, and its raw pointer could
    // not be tested afterwards.
    engine::Handle<engine::SceneObject> ha = a, hb = b, hc = c;
    pools["bullet"] = a;
    pools["bullet"] = b;
    pools["bullet"] = c;  // the pool is full: destroyed at once
    EXPECT_TRUE(ha && hb);
    EXPECT_FALSE(ha->ActiveSelf());
    EXPECT_FALSE(hc);
    EXPECT_EQ(pools.WaitingCount("bullet"), 2);
}

TEST_F(PoolManagerTest, ReturnGoesToThePoolBeforeTheFirstDash) {
    pools.CreatePool("a", 1, Prototype("a"));
    pools.CreatePool("a-b", 1, Prototype("a-b"));
    engine::SceneObject* x = pools["a"];
    engine::SceneObject* y = pools["a-b"];
    EXPECT_EQ(pools.WaitingCount("a"), 0);
    // A name with a dash is cut before the first one, so "a-7" goes to pool "a", whose waiting
    // count rises from 0 to 1.
    pools["a-7"] = x;
    EXPECT_EQ(pools.WaitingCount("a"), 1);
    pools["a-b"] = y;  // pool "a" wins over "a-b" and is full now
    EXPECT_EQ(pools.WaitingCount("a-b"), 0);

    engine::Handle<engine::SceneObject> stray = engine::SceneObject::Create("stray");
    // Giving an object back to an unknown pool destroys it, so the caller must not use it again.
    pools["nosuchpool"] = stray.Get();
    EXPECT_FALSE(stray);
    // The cast makes the proxy perform a take, which yields null for an unknown pool.
    EXPECT_EQ(static_cast<engine::SceneObject*>(pools["nosuchpool"]), nullptr);
}

TEST_F(PoolManagerTest, RecreateClearsWaitingAndUnknownClearDoesNothing) {
    pools.CreatePool("shell", 2, Prototype("shell"));
    engine::SceneObject* root = pools.GetPoolRootObject();
    std::vector<engine::Handle<engine::SceneObject>> waiting;
    for (int i = 0; i < root->ChildCount(); ++i)
        if (root->Child(i)->Name() == "shell" && root->Child(i)->ActiveSelf() == false) waiting.push_back(root->Child(i));
    // Two copies for capacity 2 plus the parked prototype, which has the same name here.
    ASSERT_EQ(waiting.size(), 3u);  // prototype named "shell" as well

    // Making the pool again destroys its two waiting copies but not the old prototype, so 1 of the
    // 3 handles stays alive.
    pools.CreatePool("shell", 1, Prototype("shell2"));
    EXPECT_EQ(pools.WaitingCount("shell"), 1);
    int alive = 0;
    for (auto& h : waiting) alive += h ? 1 : 0;
    EXPECT_EQ(alive, 1);  // only the old prototype is left; its copies went

    EXPECT_NO_THROW(pools.ClearPool("never-made"));
    EXPECT_FALSE(pools.HasPool("never-made"));

    engine::Handle<engine::SceneObject> proto = engine::SceneObject::Find("shell2", true);
    // Clear() destroys the waiting objects and the prototype but keeps the pool's name, so
    // HasPool() stays true with a count of 0.
    pools.Clear();
    EXPECT_TRUE(pools.HasPool("shell"));
    EXPECT_EQ(pools.WaitingCount("shell"), 0);
    EXPECT_FALSE(proto);
}

TEST_F(PoolManagerTest, RootIsMadeAgainAfterItWasDestroyed) {
    engine::SceneObject* root = pools.GetPoolRootObject();
    engine::Object::DestroyImmediate(root);
    // The old pointer is dead by now, so the getter has to notice that and build a new root.
    engine::SceneObject* again = pools.GetPoolRootObject();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Name(), "PoolManagerRoot");
}

TEST(PoolManagerInstanceTest, ConcurrentFirstUsesShareOneInstance) {
    std::vector<PoolManager*> seen(16, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes its own element, and the comparison waits for the joins. No fixture is
    // used, since Instance() is called here without a loop.
    for (int i = 0; i < 16; ++i) threads.emplace_back([&seen, i] { seen[i] = &PoolManager::Instance(); });
    for (auto& t : threads) t.join();
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}
