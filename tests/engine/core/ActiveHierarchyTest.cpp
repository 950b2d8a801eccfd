// The kept "active in hierarchy" flag against the flags walked up the parents,
// across re-parenting, (de)activation of ancestors and deferred destruction.
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/core/CoreFixture.h"

using namespace engine;
using Strings = std::vector<std::string>;

namespace {

// Recomputes the answer from each object's own flag, without using the kept one, so it can serve
// as the reference. A null object counts as active.
bool Walked(const SceneObject* o) {
    for (; o; o = o->Parent())
        if (!o->ActiveSelf()) return false;
    return true;
}

// grand / parent / child, with a recorder on the child, and a spare root.
struct Tree {
    // Members are initialised in the order they are declared, so each parent has to stand above
    // its child.
    SceneObject* grand = SceneObject::Create("grand");
    SceneObject* parent = SceneObject::Create("parent", grand->GetTransform());
    SceneObject* child = SceneObject::Create("child", parent->GetTransform());
    SceneObject* other = SceneObject::Create("other");
    Recorder* rec = child->AddComponent<Recorder>();
    // The id comes after AddComponent has already run Awake and OnEnable, which are therefore
    // journalled under "?"; the test clears them before it acts.
    Tree() { rec->id = "C"; }
};

struct Case {
    const char* name;
    std::function<void(Tree&)> act;
    bool childActive;
    Strings journal;  // the child's recorder after the act and one frame
};

class ActiveHierarchyTest : public CoreTest, public testing::WithParamInterface<Case> {};

}  // namespace

TEST_P(ActiveHierarchyTest, KeptFlagMatchesTheParentsAndCallbacksFollowIt) {
    Tree t;
    // This frame gets Start out of the way, so the journal read later holds only what the act
    // caused.
    loop.Step(0.001f);
    auto& j = Recorder::Journal();
    j.clear();
    GetParam().act(t);
    loop.Step(0.001f);
    // A case may destroy objects, so only those still alive are compared.
    for (SceneObject* o : {t.grand, t.parent, t.child, t.other})
        if (o->IsAlive()) EXPECT_EQ(o->ActiveInHierarchy(), Walked(o)) << o->Name();
    EXPECT_EQ(t.child->ActiveInHierarchy(), GetParam().childActive);
    Strings seen;
    // The per-frame hooks are dropped; what remains are the changes of state, in order.
    for (auto& e : j)
        if (e != "C:Update" && e != "C:LateUpdate" && e != "C:FixedUpdate") seen.push_back(e);
    EXPECT_EQ(seen, GetParam().journal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActiveHierarchyTest,
    testing::Values(
        Case{"ReparentUnderInactive",
             [](Tree& t) {
                 // The parent's own flag stays on; the child goes inactive only through its new
                 // ancestor.
                 t.other->SetActive(false);
                 t.parent->GetTransform()->SetParent(t.other->GetTransform());
             },
             false, {"C:OnDisable"}},
        Case{"ReparentOutOfInactive",
             [](Tree& t) {
                 t.grand->SetActive(false);
                 t.parent->GetTransform()->SetParent(t.other->GetTransform());
             },
             true, {"C:OnDisable", "C:OnEnable"}},
        Case{"GrandparentOffThenOn",
             [](Tree& t) {
                 // Both changes fall within one frame and still give both callbacks; they do not
                 // cancel out.
                 t.grand->SetActive(false);
                 t.grand->SetActive(true);
             },
             true, {"C:OnDisable", "C:OnEnable"}},
        Case{"GrandparentOnWhileParentOff",
             [](Tree& t) {
                 // The child is already off through its parent, so switching the grandparent
                 // changes nothing for it and adds no callback.
                 t.parent->SetActive(false);
                 t.grand->SetActive(false);
                 t.grand->SetActive(true);
             },
             false, {"C:OnDisable"}},
        Case{"ChildOffUnderInactiveThenAncestorsOn",
             [](Tree& t) {
                 t.grand->SetActive(false);
                 // Switching off an object that is already inactive gives no second OnDisable, and
                 // its own flag then keeps it off when the ancestors return.
                 t.child->SetActive(false);
                 t.grand->SetActive(true);
             },
             false, {"C:OnDisable"}},
        Case{"DestroyPendingKeepsTheFlag",
             [](Tree& t) {
                 // The 10 s delay is far longer than the frame that follows, so the tree is still
                 // alive when the flags are compared.
                 Object::Destroy(t.grand, 10.0f);
                 t.parent->SetActive(false);
             },
             false, {"C:OnDisable"}},
        Case{"RootedAtTheSceneUnderAnInactiveOldParent",
             [](Tree& t) {
                 t.grand->SetActive(false);
                 // A null parent makes the child a root, out of reach of the inactive grandparent.
                 t.child->GetTransform()->SetParent(nullptr);
             },
             true, {"C:OnDisable", "C:OnEnable"}}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST_F(CoreTest, ObjectsMadeUnderAnInactiveAncestorWakeAndStartWhenItTurnsOn) {
    auto& j = Recorder::Journal();
    auto* grand = SceneObject::Create("grand");
    grand->SetActive(false);
    auto* parent = SceneObject::Create("parent", grand->GetTransform());
    auto* child = SceneObject::Create("child", parent->GetTransform());
    EXPECT_FALSE(parent->ActiveInHierarchy());
    EXPECT_FALSE(child->ActiveInHierarchy());
    j.clear();
    auto* r = child->AddComponent<Recorder>();
    // Nothing has woken yet, so Awake too is journalled under this id.
    r->id = "C";
    for (int i = 0; i < 3; ++i) loop.Step(0.001f);
    EXPECT_TRUE(j.empty()) << "nothing wakes under an inactive ancestor";
    grand->SetActive(true);
    EXPECT_TRUE(child->ActiveInHierarchy());
    loop.Step(0.001f);
    // Awake and OnEnable come from SetActive, the rest from the frame after it. Four frames of
    // 0.001 s are too short for a fixed step, hence no FixedUpdate.
    EXPECT_EQ(j, (Strings{"C:Awake", "C:OnEnable", "C:Start", "C:Update", "C:LateUpdate"}));
}
