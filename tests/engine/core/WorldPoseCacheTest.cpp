// Kept world matrices and rotations against the same products taken fresh up
// the parents, bit for bit, after each kind of change above a read.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/core/CoreFixture.h"

using namespace engine;

namespace {

Quaternion FreshRotation(const Transform* t) {
    const Transform* p = t->Parent();
    return p ? FreshRotation(p) * t->LocalRotation() : t->LocalRotation();
}
Matrix4x4 FreshMatrix(const Transform* t) {
    Matrix4x4 local = Matrix4x4::TRS(t->LocalPosition(), t->LocalRotation(), t->LocalScale());
    const Transform* p = t->Parent();
    return p ? FreshMatrix(p) * local : local;
}
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

struct Chain {
    SceneObject* grand = SceneObject::Create("grand");
    SceneObject* parent = SceneObject::Create("parent", grand->GetTransform());
    SceneObject* child = SceneObject::Create("child", parent->GetTransform());
    SceneObject* other = SceneObject::Create("other");
    Chain() {
        grand->GetTransform()->SetLocalPositionAndRotation({1, 2, 3}, Quaternion::Euler(10, 20, 30));
        parent->GetTransform()->SetLocalPositionAndRotation({-4, 0.5f, 2}, Quaternion::Euler(-35, 5, 60));
        parent->GetTransform()->SetLocalScale({2, 1, 0.5f});
        child->GetTransform()->SetLocalPositionAndRotation({0.25f, 7, -1}, Quaternion::Euler(80, -15, 3));
        other->GetTransform()->SetLocalPositionAndRotation({9, -9, 1}, Quaternion::Euler(0, 90, 45));
    }
};

struct Change {
    const char* name;
    std::function<void(Chain&)> act;
};

class WorldPoseCacheTest : public CoreTest, public testing::WithParamInterface<Change> {};

}  // namespace

TEST_P(WorldPoseCacheTest, KeptValuesFollowEveryChangeAbove) {
    Chain c;
    Transform* t = c.child->GetTransform();
    (void)t->Position();  // keep the whole chain's values
    (void)t->Rotation();
    GetParam().act(c);
    EXPECT_TRUE(SameBits(t->Rotation(), FreshRotation(t)));
    EXPECT_TRUE(SameBits(t->LocalToWorldMatrix(), FreshMatrix(t)));
    const Transform* p = t->Parent();
    const Vector3 fresh = p ? FreshMatrix(p).MultiplyPoint3x4(t->LocalPosition()) : t->LocalPosition();
    EXPECT_TRUE(SameBits(t->Position(), fresh));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WorldPoseCacheTest,
    testing::Values(
        Change{"GrandparentMoved", [](Chain& c) { c.grand->GetTransform()->SetLocalPosition({5, 5, 5}); }},
        Change{"GrandparentTurned", [](Chain& c) { c.grand->GetTransform()->Rotate({0, 45, 0}); }},
        Change{"ParentScaled", [](Chain& c) { c.parent->GetTransform()->SetLocalScale({1, 3, 1}); }},
        Change{"ParentSetInWorld",
               [](Chain& c) { c.parent->GetTransform()->SetPositionAndRotation({1, 1, 1}, Quaternion::Euler(3, 4, 5)); }},
        Change{"ReparentedKeepingWorld",
               [](Chain& c) { c.parent->GetTransform()->SetParent(c.other->GetTransform(), true); }},
        Change{"ReparentedKeepingLocal",
               [](Chain& c) { c.parent->GetTransform()->SetParent(c.other->GetTransform(), false); }},
        Change{"NewParentMovedAfterward",
               [](Chain& c) {
                   c.child->GetTransform()->SetParent(c.other->GetTransform(), false);
                   (void)c.child->GetTransform()->Rotation();
                   c.other->GetTransform()->SetLocalRotation(Quaternion::Euler(1, 2, 3));
               }},
        Change{"MovedToTheRoot", [](Chain& c) { c.child->GetTransform()->SetParent(nullptr, false); }},
        Change{"ChildItselfTurned", [](Chain& c) { c.child->GetTransform()->Rotate({0, 0, 1}, 30, Space::World); }}),
    [](const testing::TestParamInfo<Change>& i) { return std::string(i.param.name); });
