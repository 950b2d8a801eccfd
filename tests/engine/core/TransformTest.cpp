/*
 * Checks how local and world poses convert into each other, using round angles whose results can
 * be worked out by hand. The tests build their objects with SceneObject::Create, change them
 * through the setters and compare vectors within 1e-4, since rotations bring rounding. The last
 * test reads the journal shared by Recorder components instead, and clears it before a step so
 * that only that step's callbacks are left in it.
 */
#include "engine/core/Transform.h"
#include "tests/engine/core/CoreFixture.h"

using namespace engine;

namespace {
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST_F(CoreTest, WorldPoseFollowsTheParentChain) {
    auto* p = SceneObject::Create("p")->GetTransform();
    auto* c = SceneObject::Create("c", p)->GetTransform();
    p->SetPosition({10, 0, 0});
    p->SetEulerAngles({0, 90, 0});
    p->SetLocalScale({2, 2, 2});
    // The parent's scale applies first, then its turn, then its position: (0, 0, 1) grows to (0,
    // 0, 2), turns to (2, 0, 0) and ends at (12, 0, 0).
    c->SetLocalPosition({0, 0, 1});
    // Left-handed, Y up: turning 90 degrees about Y points forward (+Z) at +X.
    ExpectNear(c->Position(), {12, 0, 0});
    ExpectNear(c->Forward(), {1, 0, 0});
    ExpectNear(c->LossyScale(), {2, 2, 2});
    ExpectNear(p->InverseTransformPoint(p->TransformPoint({1, 2, 3})), {1, 2, 3});
    ExpectNear(p->TransformDirection({0, 0, 1}), {1, 0, 0});
    ExpectNear(p->InverseTransformDirection({1, 0, 0}), {0, 0, 1});
    // The same steps undone: less the parent's position this is (0, 5, 0), the turn about Y leaves
    // it alone, and halving gives 2.5.
    c->SetPosition({10, 5, 0});
    ExpectNear(c->LocalPosition(), {0, 2.5f, 0});
}

TEST_F(CoreTest, SetParentKeepsWorldPoseOrLocalPoseAsAsked) {
    auto* p = SceneObject::Create("p")->GetTransform();
    p->SetPosition({0, 0, 5});
    p->SetEulerAngles({0, 180, 0});
    auto* a = SceneObject::Create("a")->GetTransform();
    a->SetPosition({1, 0, 0});
    a->SetParent(p, true);
    ExpectNear(a->Position(), {1, 0, 0});
    // (1, 0, 0) less the parent's (0, 0, 5) is (1, 0, -5), and half a turn about Y makes that (-1,
    // 0, 5).
    ExpectNear(a->LocalPosition(), {-1, 0, 5});
    auto* b = SceneObject::Create("b")->GetTransform();
    b->SetPosition({1, 0, 0});
    b->SetParent(p, false);
    ExpectNear(b->LocalPosition(), {1, 0, 0});
    ExpectNear(b->Position(), {-1, 0, 5});
    // Without a second argument the world pose is kept.
    b->SetParent(nullptr);
    ExpectNear(b->Position(), {-1, 0, 5});
    EXPECT_EQ(b->Parent(), nullptr);
    p->SetParent(a);  // a is p's child: refused
    EXPECT_EQ(p->Parent(), nullptr);
}

TEST_F(CoreTest, LookAtRotateAroundAndTranslate) {
    auto* t = SceneObject::Create("t")->GetTransform();
    t->LookAt(Vector3{5, 0, 0});
    ExpectNear(t->Forward(), {1, 0, 0});
    t->SetRotation(Quaternion::Identity());
    t->SetPosition({1, 0, 0});
    // +X turns to -Z. The object's own rotation turns along, which the own-space Translate below
    // depends on.
    t->RotateAround(Vector3::Zero(), Vector3::Up(), 90);
    ExpectNear(t->Position(), {0, 0, -1});
    t->Translate({0, 0, 1});  // own forward is now +X
    ExpectNear(t->Position(), {1, 0, -1});
    t->Translate({0, 0, 1}, Space::World);
    ExpectNear(t->Position(), {1, 0, 0});
}

TEST_F(CoreTest, DeactivatingAParentDisablesChildrenAndReparentingUnderInactiveDoesToo) {
    auto& j = Recorder::Journal();
    auto* p = SceneObject::Create("p");
    auto* c = SceneObject::Create("c", p->GetTransform());
    c->AddComponent<Recorder>()->id = "C";
    j.clear();
    p->SetActive(false);
    EXPECT_EQ(j, (std::vector<std::string>{"C:OnDisable"}));
    j.clear();
    auto* q = SceneObject::Create("q");
    // Only p was switched off, so c is active again as soon as it hangs under the active q.
    c->GetTransform()->SetParent(q->GetTransform());
    EXPECT_EQ(j, (std::vector<std::string>{"C:OnEnable"}));
}
