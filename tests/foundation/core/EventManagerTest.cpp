/*
 * Checks the event bus: listeners registered under a text or enum key, called in order by Send,
 * and removed one by one, by key or with an owner object. EventManager is a single shared
 * instance, so the fixture empties it before and after each test; the second time also drops
 * delegates that point at Cars about to be destroyed. Several tests change the list from inside a
 * Send, since the running pass must cope with that.
 */
#include "foundation/EventManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "foundation/LifecycleEventListener.h"

using qorvi::Manager::EventManager;

enum class RobotEventType { OnCloseGlobalCarStateChangeEvent = 8, OnBrakeStartEvent = 11 };
// Supplies the text used in keys: type name, underscore, member name, as in
// RobotEventType_OnBrakeStartEvent.
GS_ENUM(RobotEventType, "RobotEventType", OnCloseGlobalCarStateChangeEvent, OnBrakeStartEvent)

namespace qorvi::Car {
enum class CarStateChangeType { ThrottleEvent };
GS_ENUM(CarStateChangeType, "com.qorvi.Car.CarStateChangeType", ThrottleEvent)
}  // namespace qorvi::Car

namespace {

struct Car {
    std::string name;
    std::vector<std::string>* calls;
    const EventManager::Param* lastParam = nullptr;
    void SetPoint(const EventManager::Param& p) {
        calls->push_back(name);
        // Kept only to compare addresses. After a Send with a temporary argument it dangles, so it
        // must not be read through.
        lastParam = &p;
    }
    void Other(const EventManager::Param&) { calls->push_back(name + "-other"); }
    // Builds a new delegate on every call. Removal and the duplicate check still work because it
    // compares equal by target and method.
    EventManager::OnEvent Handler() { return qorvi::MakeDelegate(this, &Car::SetPoint, "SetPoint"); }
};

class EventManagerTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        bus.RecycledAllEvent();
    }
    void TearDown() override {
        bus.RecycledAllEvent();
        engine::Log::SetStderr(true);
    }
    EventManager& bus = EventManager::Instance();
    std::vector<std::string> calls;
    Car a{"a", &calls}, b{"b", &calls}, c{"c", &calls}, d{"d", &calls};
};

TEST_F(EventManagerTest, SendResultTellsWhetherTheKeyExists) {
    EXPECT_FALSE(bus.Send("dev-1", {}));
    bus.Register("dev-1", a.Handler());
    bus.UnRegister("dev-1", a.Handler());
    // Send reports whether the key exists, not whether anyone was called. Removing the last
    // listener keeps the key; only removing the key itself makes the result false.
    EXPECT_TRUE(bus.Send("dev-1", {}));  // the key stays with an empty list
    EXPECT_TRUE(calls.empty());
    bus.UnRegister("dev-1");
    EXPECT_FALSE(bus.Send("dev-1", {}));
}

TEST_F(EventManagerTest, ADuplicateIsRefusedWithAWarning) {
    engine::LogCapture log;
    EXPECT_TRUE(bus.Register("dev-1", a.Handler()));
    EXPECT_FALSE(bus.Register("dev-1", a.Handler()));
    EXPECT_TRUE(log.Contains("Already Register Same Event:dev-1"));
    EXPECT_TRUE(bus.Register("dev-2", a.Handler()));
    // A duplicate means the same handler under the same key. Another key, or another method of the
    // same Car, is accepted.
    EXPECT_TRUE(bus.Register("dev-1", qorvi::MakeDelegate(&a, &Car::Other)));
    bus.Send("dev-1", {});
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a-other"}));
}

TEST_F(EventManagerTest, ListenersRunInOrderWithTheIdenticalArray) {
    bus.Register("k", a.Handler());
    bus.Register("k", b.Handler());
    bus.Register("k", c.Handler());
    bus.UnRegister("k", b.Handler());  // a freshly made listener for the same handler
    EventManager::Param param{std::string("sample"), 3};
    EXPECT_TRUE(bus.Send("k", param));
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
    // The listeners get the caller's own object, not a copy, so its address must match.
    EXPECT_EQ(a.lastParam, &param);
    EXPECT_EQ(c.lastParam, &param);
}

TEST_F(EventManagerTest, AListenerRemovingItselfAndTheNextDoesNotEndThePass) {
    // Declared before it is assigned so that the lambda can name itself. A lambda has no target
    // and method to compare, so only this very delegate can remove it.
    EventManager::OnEvent remover;
    remover = EventManager::OnEvent([&](const EventManager::Param&) {
        calls.push_back("remover");
        bus.UnRegister("k", remover);
        bus.UnRegister("k", c.Handler());
    });
    bus.Register("k", a.Handler());
    bus.Register("k", remover);
    bus.Register("k", c.Handler());
    bus.Register("k", d.Handler());
    bus.Send("k", {});
    // The remover takes out itself and c, the entry right after it. The pass must then neither
    // call c nor skip d.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "remover", "d"}));
    calls.clear();
    bus.Send("k", {});
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(bus.ListenerCount("k"), 2u);
}

TEST_F(EventManagerTest, AListenerAddedDuringASendIsCalledInThatPass) {
    bool added = false;
    bus.Register("k", EventManager::OnEvent([&](const EventManager::Param&) {
        calls.push_back("adder");
        // The flag limits this to one registration. The new listener lands behind the running one
        // and is reached in the same pass, unlike an action appended to a running ActionChain.
        if (!added) added = bus.Register("k", d.Handler());
    }));
    bus.Send("k", {});
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "d"}));
}

TEST_F(EventManagerTest, RemovingTheWholeKeyDuringASendStopsTheRest) {
    bus.Register("k", EventManager::OnEvent([&](const EventManager::Param&) { bus.UnRegister("k"); }));
    bus.Register("k", a.Handler());
    // True because the key existed when the send began, although it is gone by the time the call
    // returns.
    EXPECT_TRUE(bus.Send("k", {}));
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(bus.HasKey("k"));
}

TEST_F(EventManagerTest, EnumerationKeysAreTheirTypeAndMemberText) {
    bus.Register("RobotEventType_OnBrakeStartEvent", a.Handler());
    bus.Register(qorvi::Car::CarStateChangeType::ThrottleEvent, b.Handler());
    // Registered as text and sent as an enum value; the next line does it the other way round.
    // Both forms must lead to the same key.
    EXPECT_TRUE(bus.Send(RobotEventType::OnBrakeStartEvent, {}));
    EXPECT_TRUE(bus.Send("com.qorvi.Car.CarStateChangeType_ThrottleEvent", {}));
    EXPECT_FALSE(bus.Send(RobotEventType::OnCloseGlobalCarStateChangeEvent, {}));
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    bus.UnRegister(qorvi::Car::CarStateChangeType::ThrottleEvent, b.Handler());
    EXPECT_EQ(bus.ListenerCount("com.qorvi.Car.CarStateChangeType_ThrottleEvent"), 0u);
}

TEST_F(EventManagerTest, OwnerBoundListenersGoWithTheirOwnerAndItsOtherDestroyActionsStillRun) {
    engine::Loop loop(engine::ManualClock{});
    auto* owner = engine::SceneObject::Create("car-1");
    bool ownDestroyRan = false;
    // Added before the bus ties listeners to this owner, so it would be lost if the bus replaced
    // the destroy actions instead of appending to them.
    qorvi::Util::LifecycleEventListener::Get(owner)->onDestroy += [&] { ownDestroyRan = true; };
    EXPECT_TRUE(bus.Register("dev-1", a.Handler(), owner));
    EXPECT_TRUE(bus.Register(RobotEventType::OnBrakeStartEvent, b.Handler(), owner));
    EXPECT_TRUE(bus.Register("dev-1", c.Handler()));  // no owner
    // If this refused call had still tied c to the owner, c would vanish with it and the final
    // list would be empty.
    EXPECT_FALSE(bus.Register("dev-1", c.Handler(), owner));  // refused: does not become owner-bound
    engine::Object::DestroyImmediate(owner);
    EXPECT_TRUE(ownDestroyRan);
    bus.Send("dev-1", {});
    bus.Send(RobotEventType::OnBrakeStartEvent, {});
    EXPECT_EQ(calls, (std::vector<std::string>{"c"}));
}

}  // namespace

// What a sender that remembers a key's listeners relies on: every join and
// leave counts, and "the only listener" means exactly that.
TEST_F(EventManagerTest, ChangesCountEveryJoinAndLeaveAndTheOnlyListenerIsExact) {
    std::uint64_t seen = bus.Changes();
    // Tells whether the counter moved since the last look and then takes the new value as the
    // baseline. A bare call, as used further down, just discards earlier changes.
    auto changed = [&] {
        const bool moved = bus.Changes() != seen;
        seen = bus.Changes();
        return moved;
    };
    bus.Register("dev-1", a.Handler());
    EXPECT_TRUE(changed());
    EXPECT_TRUE(bus.IsOnlyListener("dev-1", a.Handler()));
    EXPECT_FALSE(bus.IsOnlyListener("dev-1", b.Handler()));
    EXPECT_FALSE(bus.IsOnlyListener("dev-2", a.Handler()));
    bus.Register("dev-1", a.Handler());   // refused: nothing changed
    EXPECT_FALSE(changed());
    bus.Register("dev-1", b.Handler());
    EXPECT_TRUE(changed());
    // Being registered is not enough: with b alongside, a is no longer the only listener.
    EXPECT_FALSE(bus.IsOnlyListener("dev-1", a.Handler()));
    bus.UnRegister("dev-1", a.Handler());
    EXPECT_TRUE(changed());
    EXPECT_TRUE(bus.IsOnlyListener("dev-1", b.Handler()));
    bus.UnRegister("dev-1");
    EXPECT_TRUE(changed());
    EXPECT_FALSE(bus.IsOnlyListener("dev-1", b.Handler()));
    bus.Register("dev-3", c.Handler());
    changed();
    bus.RecycledAllEvent();
    EXPECT_TRUE(changed());
    // A listener leaving from inside a send counts as well.
    bus.Register("dev-4", EventManager::OnEvent([&](const EventManager::Param&) { bus.UnRegister("dev-4", d.Handler()); }));
    bus.Register("dev-4", d.Handler());
    changed();
    // Here the first listener removes d in the middle of the pass, and the counter has to show it
    // afterwards.
    bus.Send("dev-4", {});
    EXPECT_TRUE(changed());
}
