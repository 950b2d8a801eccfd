// The loop's per-phase lists and kept component lists: a phase visits only
// the components whose class overrides its hook, in the order they were
// added, with the lifecycle exactly as a walk over every component gave it;
// kept lists match what a whole-scene search finds.
#include <random>

#include "engine/core/ComponentClass.h"
#include "engine/core/Time.h"
#include "engine/core/Timers.h"
#include "engine/core/Transform.h"
#include "tests/engine/core/CoreFixture.h"

using namespace engine;
using Strings = std::vector<std::string>;

namespace {

// Gives the one journal shared by Recorder and the small components below, so entries of different
// classes land in a single order that a test can compare. Clear it just before the frame under
// test.
std::vector<std::string>& J() { return Recorder::Journal(); }

// Overrides Start and Update only.
struct Updater : Component {
    // Stays "?" until Add() has set it, so a "?" in a failing journal means a hook ran before the
    // component got its name.
    std::string id = "?";
    void Start() override { J().push_back(id + ":Start"); }
    void Update() override { J().push_back(id + ":Update"); }
};
// Overrides LateUpdate only, privately (as components often do).
struct Later : Component {
    // The same public id as Updater and Recorder carry, because Add() assigns it by that name.
    std::string id = "?";

private:
    void LateUpdate() override { J().push_back(id + ":LateUpdate"); }
};
// Inherits Updater's Update.
struct DerivedUpdater : Updater {};
// No per-frame hook.
struct Passive : Component {
    // Awake is overridden on purpose: the first test expects a hook mask of 0 for this class, so
    // lifecycle methods must not count as per-frame hooks.
    void Awake() override {}
};

// Works for a component class with a public id that a string can be assigned to. The id is set
// after AddComponent returns, so it is in place for the first frame but not for anything that runs
// inside AddComponent.
template <class T>
T* Add(SceneObject* o, std::string id) {
    auto* c = o->AddComponent<T>();
    c->id = std::move(id);
    return c;
}

}  // namespace

TEST_F(CoreTest, ClassesKnowTheirOverriddenHooksAndPhasesVisitOnlyThoseInAddOrder) {
    // Updater overrides Start as well, yet its mask is exactly kHookUpdate, so Start has no bit of
    // its own. The next lines show that a private override counts and that an inherited one does
    // too.
    EXPECT_EQ(ComponentClass::Of<Updater>().Hooks(), kHookUpdate);
    EXPECT_EQ(ComponentClass::Of<Later>().Hooks(), kHookLateUpdate);
    EXPECT_EQ(ComponentClass::Of<DerivedUpdater>().Hooks(), kHookUpdate);
    EXPECT_EQ(ComponentClass::Of<Passive>().Hooks(), 0);
    EXPECT_EQ(ComponentClass::Of<Recorder>().Hooks(), kHookAll);
    EXPECT_EQ(SceneObject::Create("t")->GetTransform()->Class().Hooks(), 0) << "transforms sit out every phase";
    // Equal masks do not make two classes one: DerivedUpdater adds nothing to Updater but must
    // still have its own id.
    EXPECT_NE(ComponentClass::Of<Updater>().Id(), ComponentClass::Of<DerivedUpdater>().Id());

    // The adds alternate between the two objects so that add order differs from an
    // object-by-object walk. Walking o first would put D:Update before R:Update, while the lists
    // must give U1, R, D.
    auto* o = SceneObject::Create("o");
    auto* p = SceneObject::Create("p");
    Add<Updater>(o, "U1");
    Add<Later>(p, "L1");
    p->AddComponent<Passive>();
    Add<Recorder>(p, "R");
    Add<DerivedUpdater>(o, "D");
    Add<Later>(o, "L2");
    J().clear();
    // A step of 0.02 s holds one fixed step, hence the single R:FixedUpdate. All the Start calls
    // come before it, and Passive leaves no entry.
    loop.Step(0.02f);
    EXPECT_EQ(J(), (Strings{"U1:Start", "R:Start", "D:Start", "R:FixedUpdate", "U1:Update", "R:Update", "D:Update",
                            "L1:LateUpdate", "R:LateUpdate", "L2:LateUpdate"}));
}

// What a component earlier in the Update list does to one later in it.
struct MidPhaseCase {
    // Also becomes the suffix of the test's name, so it must be unique and made of characters
    // GoogleTest accepts there.
    const char* name;
    // Runs inside A's Update, before B and U on the target have had their turn in the same phase.
    std::function<void(SceneObject* target, Recorder* b)> act;
    Strings frame;  // the journal of that frame, after the act
    Strings next;   // and of the next frame
};

// GoogleTest finds this overload by its name and prints the case's name in messages instead of the
// raw bytes of the struct.
void PrintTo(const MidPhaseCase& c, std::ostream* os) { *os << c.name; }

class MidPhase : public CoreTest, public testing::WithParamInterface<MidPhaseCase> {};

// The Update list is A, B, U, with A on an object of its own so that acts on the target leave it
// alone. The act runs in A's Update, and the journals of that frame and the following one show
// when the lists took in the change.
TEST_P(MidPhase, ChangesReachTheListsAtOnce) {
    auto* a = SceneObject::Create("a");
    auto* t = SceneObject::Create("t");
    auto* first = Add<Recorder>(a, "A");
    auto* b = Add<Recorder>(t, "B");
    Add<Updater>(t, "U");
    // Gets the Start calls out of the way. With a step of zero no fixed step is due, so
    // FixedUpdate is missing from the expected journals too.
    loop.Step(0.0f);  // started
    // Limits the act to one frame; repeated in the second frame it would toggle, destroy or add
    // again and spoil the next journal.
    bool once = true;
    first->onUpdate = [&](Recorder*) {
        if (once) GetParam().act(t, b);
        once = false;
    };
    J().clear();
    loop.Step(0.0f);
    EXPECT_EQ(J(), GetParam().frame);
    J().clear();
    loop.Step(0.0f);
    EXPECT_EQ(J(), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(
    Loop, MidPhase,
    testing::Values(
        MidPhaseCase{"Disabled",
                     [](SceneObject*, Recorder* b) { b->SetEnabled(false); },
                     {"A:Update", "B:OnDisable", "U:Update", "A:LateUpdate"},
                     {"A:Update", "U:Update", "A:LateUpdate"}},
        MidPhaseCase{"DisabledAndEnabledAgain",
                     [](SceneObject*, Recorder* b) {
                         // Both changes are journaled at once, and B still updates between A and U
                         // in this frame, so enabling puts it back at its old place and not at the
                         // end of the list.
                         b->SetEnabled(false);
                         b->SetEnabled(true);
                     },
                     {"A:Update", "B:OnDisable", "B:OnEnable", "B:Update", "U:Update", "A:LateUpdate", "B:LateUpdate"},
                     {"A:Update", "B:Update", "U:Update", "A:LateUpdate", "B:LateUpdate"}},
        MidPhaseCase{"ObjectDeactivated",
                     [](SceneObject* t, Recorder*) { t->SetActive(false); },
                     {"A:Update", "B:OnDisable", "A:LateUpdate"},
                     {"A:Update", "A:LateUpdate"}},
        MidPhaseCase{"DestroyedNow",
                     [](SceneObject*, Recorder* b) { Object::DestroyImmediate(b); },
                     {"A:Update", "B:OnDisable", "B:OnDestroy", "U:Update", "A:LateUpdate"},
                     {"A:Update", "U:Update", "A:LateUpdate"}},
        MidPhaseCase{"ObjectDestroyedNow",
                     [](SceneObject* t, Recorder*) { Object::DestroyImmediate(t); },
                     {"A:Update", "B:OnDisable", "B:OnDestroy", "A:LateUpdate"},
                     {"A:Update", "A:LateUpdate"}},
        MidPhaseCase{"DestroyedAtTheEndOfTheFrame",
                     [](SceneObject*, Recorder* b) { Object::Destroy(b); },
                     {"A:Update", "B:Update", "U:Update", "A:LateUpdate", "B:LateUpdate", "B:OnDisable", "B:OnDestroy"},
                     {"A:Update", "U:Update", "A:LateUpdate"}},
        MidPhaseCase{"AddedStartsNextFrameBeforeItsFirstUpdate",
                     [](SceneObject* t, Recorder*) { Add<Updater>(t, "N"); },
                     {"A:Update", "B:Update", "U:Update", "A:LateUpdate", "B:LateUpdate"},
                     {"N:Start", "A:Update", "B:Update", "U:Update", "N:Update", "A:LateUpdate", "B:LateUpdate"}},
        MidPhaseCase{"AddedDisabledWaitsToStart",
                     [](SceneObject* t, Recorder*) { Add<Updater>(t, "N")->SetEnabled(false); },
                     {"A:Update", "B:Update", "U:Update", "A:LateUpdate", "B:LateUpdate"},
                     {"A:Update", "B:Update", "U:Update", "A:LateUpdate", "B:LateUpdate"}},
        MidPhaseCase{"AddedAndEnabledAfterTheUpdatesStartsNextFrame",
                     [](SceneObject* t, Recorder*) {
                         // N is switched off before it could start and comes back on after the
                         // Updates have run. It therefore leaves nothing in this frame's journal,
                         // and the next frame opens with N:Start.
                         auto* n = Add<Updater>(t, "N");
                         n->SetEnabled(false);
                         // The pointer is captured by value because the act has returned, and its
                         // local n is gone, by the time the timer fires.
                         Timers::After(0.0, [n] { n->SetEnabled(true); });  // after this frame's Updates
                     },
                     {"A:Update", "B:Update", "U:Update", "A:LateUpdate", "B:LateUpdate"},
                     {"N:Start", "A:Update", "B:Update", "U:Update", "N:Update", "A:LateUpdate", "B:LateUpdate"}}),
    [](const testing::TestParamInfo<MidPhaseCase>& i) { return std::string(i.param.name); });

TEST_F(CoreTest, ADestroyInLateUpdateAndAnAddInFixedUpdateKeepTheirPlaces) {
    auto* o = SceneObject::Create("o");
    auto* a = Add<Recorder>(o, "A");
    auto* l = Add<Later>(o, "L");
    loop.Step(0.0f);
    // Journals nothing itself, so the expected lists show just its effects on the others: one
    // component added in a fixed step and one destroyed in LateUpdate.
    struct Killer : Component {
        Component* victim = nullptr;
        bool added = false;
        void FixedUpdate() override {
            // The flag keeps later fixed steps from adding another Updater each time.
            if (!added) Add<Updater>(Owner(), "F");
            added = true;
        }
        void LateUpdate() override {
            if (victim) Object::DestroyImmediate(victim);
            // Cleared right after the destroy so that the next LateUpdate does not use a dead
            // pointer.
            victim = nullptr;
        }
    };
    auto* k = SceneObject::Create("k", o->GetTransform())->AddComponent<Killer>();
    // A zero step runs no FixedUpdate, so F is not added yet, and the victim is still null in this
    // LateUpdate.
    loop.Step(0.0f);  // Killer starts
    (void)a;
    k->victim = l;
    J().clear();
    loop.Step(0.02f);
    // The Killer's LateUpdate comes after L's; the Updater added in the fixed
    // step waits for the next frame.
    EXPECT_EQ(J(), (Strings{"A:FixedUpdate", "A:Update", "A:LateUpdate", "L:LateUpdate"}));
    J().clear();
    loop.Step(0.02f);
    // F now starts ahead of the fixed step and updates after A, as the later add. L is gone from
    // the LateUpdate list.
    EXPECT_EQ(J(), (Strings{"F:Start", "A:FixedUpdate", "A:Update", "F:Update", "A:LateUpdate"}));
}

TEST_F(CoreTest, TypedLookupsFindSubclassesAndInterfacesAndSkipTheDestroyed) {
    // Not a Component, so looking it up needs a check of the object's real type; the virtual
    // destructor makes the type polymorphic for that.
    struct Tagged {
        virtual ~Tagged() = default;
    };
    struct Plain : Component {};
    struct Special : Plain, Tagged {};
    auto* o = SceneObject::Create("o");
    auto* plain = o->AddComponent<Plain>();
    // Asked once with a Plain: the answer for Plain is remembered, not reused for Special.
    EXPECT_EQ(o->GetComponent<Special>(), nullptr);
    EXPECT_EQ(o->GetComponent<Tagged>(), nullptr);
    auto* special = o->AddComponent<Special>();
    EXPECT_EQ(o->GetComponent<Special>(), special);
    // Tagged is the second base of Special, so its address differs from that of the component. The
    // lookup must return the adjusted pointer, which the static_cast computes here.
    EXPECT_EQ(o->GetComponent<Tagged>(), static_cast<Tagged*>(special));
    EXPECT_EQ(o->GetComponent<Plain>(), plain);
    EXPECT_EQ(o->GetComponents<Plain>(), (std::vector<Plain*>{plain, special}));
    Object::DestroyImmediate(plain);
    // With plain destroyed, the first match for the base type moves on to the subclass instance.
    EXPECT_EQ(o->GetComponent<Plain>(), special);
    EXPECT_EQ(FindObjectOfType<Special>(), special);
    EXPECT_EQ(o->GetComponent<Transform>(), o->GetTransform());
}

// The kept list of a type against a whole-scene search after every change,
// over a random run of adds, moves, sibling changes, deactivations and destroys.
TEST_F(CoreTest, KeptListsInSceneOrderMatchAWholeSceneSearch) {
    struct Mark : Component {};
    // A fixed seed makes each run the same sequence, so the step number in a failure can be
    // reproduced.
    std::mt19937 rng(18);
    // Handles, because destroyed objects are not taken out of this list; their entries just
    // resolve to null.
    std::vector<Handle<SceneObject>> objects;
    // Gives up after eight draws, so it can return null both for an empty list and for a run of
    // dead entries. Callers have to check.
    auto pick = [&]() -> SceneObject* {
        for (int tries = 0; tries < 8 && !objects.empty(); ++tries)
            if (SceneObject* o = objects[rng() % objects.size()].Get()) return o;
        return nullptr;
    };
    // The list may contain null slots, which are skipped. The static_cast holds because the list
    // is asked for by type Mark.
    auto kept = [&] {
        std::vector<Mark*> out;
        for (Component* c : loop.TrackedInSceneOrder<Mark>())
            if (c) out.push_back(static_cast<Mark*>(c));
        return out;
    };
    for (int step = 0; step < 400; ++step) {
        SceneObject* o = pick();
        // Two of the eight values create an object, while whole objects are destroyed in one of 24
        // steps on average, so the scene tends to grow.
        switch (rng() % 8) {
            case 0:
            case 1: {
                SceneObject* made = SceneObject::Create("n", o && rng() % 2 ? o->GetTransform() : nullptr);
                objects.emplace_back(made);
                if (rng() % 2) made->AddComponent<Mark>();
                break;
            }
            case 2:
                // The object may already have a Mark, so several on one object are covered as
                // well.
                if (o) o->AddComponent<Mark>();
                break;
            case 3:
                // Moving o under one of its own descendants would close a loop in the hierarchy,
                // so such pairs are skipped.
                if (SceneObject* p = pick(); o && p && !p->GetTransform()->IsChildOf(o->GetTransform()))
                    o->GetTransform()->SetParent(p->GetTransform());
                break;
            case 4:
                if (o) o->GetTransform()->SetSiblingIndex(static_cast<int>(rng() % 3));
                break;
            case 5:
                if (o) o->SetActive(!o->ActiveSelf());
                break;
            case 6:
                if (o) {
                    if (auto* m = o->GetComponent<Mark>()) Object::DestroyImmediate(m);
                }
                break;
            case 7:
                if (o && rng() % 3 == 0) Object::DestroyImmediate(o);
                break;
        }
        // A frame runs at steps 0, 7, 14 and so on, so the lists are compared both right after a
        // frame and after several changes without one.
        if (step % 7 == 0) loop.Step(0.0f);
        // An assertion that ends the test, since one wrong entry would make the following steps
        // fail as well.
        ASSERT_EQ(kept(), FindObjectsOfType<Mark>(true)) << "after step " << step;
        std::vector<Mark*> live;
        // The plain tracked list is held to the number of live entries alone; order is checked
        // just for the scene-ordered one above.
        for (Component* c : loop.Tracked<Mark>())
            if (c) live.push_back(static_cast<Mark*>(c));
        ASSERT_EQ(live.size(), FindObjectsOfType<Mark>(true).size());
    }
}
