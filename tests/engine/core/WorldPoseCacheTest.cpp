// Kept world matrices and rotations against the same products taken fresh up
// the parents, bit for bit, after each kind of change above a read.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/core/CoreFixture.h"

using namespace engine;

namespace {

// Multiplies from the root down, parent on the left. Float products depend on their grouping, so
// the kept value has to be built in this same order to match bit for bit.
Quaternion FreshRotation(const Transform* t) {
    const Transform* p = t->Parent();
    return p ? FreshRotation(p) * t->LocalRotation() : t->LocalRotation();
}
// Builds the local matrix from the three local values and puts the parent's fresh matrix on its
// left, recursing until there is no parent. It never asks a transform for a world value, so a
// stale one cannot slip into the expected result.
Matrix4x4 FreshMatrix(const Transform* t) {
    Matrix4x4 local = Matrix4x4::TRS(t->LocalPosition(), t->LocalRotation(), t->LocalScale());
    const Transform* p = t->Parent();
    return p ? FreshMatrix(p) * local : local;
}
// Stricter than a float comparison: 0 and -0 differ here, and a value off by its last bit fails. T
// has to be plain data without padding, as memcmp looks at every byte.
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Three linked objects and a separate root to move them under. The members are initialised in the
// order they are declared, so each parent exists before the child that names it. The uneven scale
// on the middle object makes the order of scale and turn matter in the child's world matrix.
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

// A transform of another kind: adding it replaces the object's transform.
class OtherTransform : public Transform {};

// One named way to alter a Chain. The name also becomes the suffix of the test's name, so it has
// to be unique and made of letters, digits or underscores.
struct Change {
    const char* name;
    std::function<void(Chain&)> act;
};

class WorldPoseCacheTest : public CoreTest, public testing::WithParamInterface<Change> {};

}  // namespace

// Reads first so that there are kept values to go stale, applies the change, then compares the
// rotation, matrix and position with fresh products. Without the first reads the later ones could
// compute everything anew, and a missed invalidation would pass unseen.
TEST_P(WorldPoseCacheTest, KeptValuesFollowEveryChangeAbove) {
    Chain c;
    Transform* t = c.child->GetTransform();
    (void)t->Position();  // keep the whole chain's values
    (void)t->Rotation();
    GetParam().act(c);
    EXPECT_TRUE(SameBits(t->Rotation(), FreshRotation(t)));
    EXPECT_TRUE(SameBits(t->LocalToWorldMatrix(), FreshMatrix(t)));
    const Transform* p = t->Parent();
    // The position is expected as the parent's matrix applied to the local position, not as a
    // column taken from the child's own matrix. A root has no parent matrix, so its local position
    // is the answer.
    const Vector3 fresh = p ? FreshMatrix(p).MultiplyPoint3x4(t->LocalPosition()) : t->LocalPosition();
    EXPECT_TRUE(SameBits(t->Position(), fresh));
    // The hierarchy seen from the transforms is the objects' own.
    for (SceneObject* o : {c.grand, c.parent, c.child, c.other}) {
        // Compares pointers, so a transform still linked to a parent that was replaced or left
        // behind is caught even where the numbers agree.
        SceneObject* up = o->Parent();
        EXPECT_EQ(o->GetTransform()->Parent(), up ? up->GetTransform() : nullptr) << o->Name();
    }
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
                   // The read after the move keeps values under the new parent; the turn that
                   // follows must reach the child through the new link.
                   c.child->GetTransform()->SetParent(c.other->GetTransform(), false);
                   (void)c.child->GetTransform()->Rotation();
                   c.other->GetTransform()->SetLocalRotation(Quaternion::Euler(1, 2, 3));
               }},
        Change{"GrandparentMovedThenParentReadFirst",
               [](Chain& c) {
                   // Reading the parent refreshes the parent while the child still holds values
                   // from before. The second change above must again make the parent stale, and
                   // the child must notice both.
                   c.grand->GetTransform()->SetLocalPosition({5, 5, 5});
                   (void)c.parent->GetTransform()->Position();  // the parent's values are kept afresh
                   c.grand->GetTransform()->Rotate({0, 10, 0});
                   (void)c.parent->GetTransform()->Rotation();
               }},
        Change{"ChildReadBetweenTwoMovesAbove",
               [](Chain& c) {
                   // The child is brought up to date halfway, so the second change has to mark it
                   // stale again, this time from one level up.
                   c.grand->GetTransform()->SetLocalScale({2, 2, 2});
                   (void)c.child->GetTransform()->LocalToWorldMatrix();
                   c.parent->GetTransform()->SetLocalPosition({0, -3, 0});
               }},
        Change{"ParentTransformReplaced",
               [](Chain& c) {
                   // The child must now hang from the new transform. The turn below goes through
                   // that one, so a link to the old transform would miss it.
                   c.parent->AddComponent<OtherTransform>();
                   c.parent->GetTransform()->SetLocalRotation(Quaternion::Euler(0, 0, 70));
               }},
        Change{"MovedToTheRoot", [](Chain& c) { c.child->GetTransform()->SetParent(nullptr, false); }},
        Change{"ChildItselfTurned", [](Chain& c) { c.child->GetTransform()->Rotate({0, 0, 1}, 30, Space::World); }}),
    [](const testing::TestParamInfo<Change>& i) { return std::string(i.param.name); });

// Placing again where it already is changes nothing; any other pose gives the
// same local values, bit for bit, as the plain setters.
TEST_F(CoreTest, PlacingAgainChangesOnlyWhatMoved) {
    // Uses two siblings under one parent: t is driven by the calls that report whether they
    // changed something, u by the plain setters as the yardstick. Sharing the parent means equal
    // world poses must give equal local values.
    Chain c;
    Transform* t = c.child->GetTransform();
    const Vector3 p{3, -2, 8};
    const Quaternion q = Quaternion::Euler(12, 40, -7);
    const Vector3 s{0.5f, 0.5f, 0.5f};
    SceneObject* twin = SceneObject::Create("twin", c.parent->GetTransform());
    Transform* u = twin->GetTransform();
    u->SetLocalPositionAndRotation(t->LocalPosition(), t->LocalRotation());

    EXPECT_TRUE(t->PlaceInWorld(p, q));
    u->SetPositionAndRotation(p, q);
    EXPECT_TRUE(SameBits(t->LocalPosition(), u->LocalPosition()));
    EXPECT_TRUE(SameBits(t->LocalRotation(), u->LocalRotation()));
    EXPECT_TRUE(t->ScaleLocally(s));
    // Cleared here so that the flag can show whether the three repeated calls below touch the
    // transform.
    t->SetHasChanged(false);
    EXPECT_FALSE(t->PlaceInWorld(p, q));
    EXPECT_FALSE(t->TurnInWorld(q));
    EXPECT_FALSE(t->ScaleLocally(s));
    EXPECT_FALSE(t->HasChanged());

    // The parent moves: the same world pose is new local values.
    c.grand->GetTransform()->SetLocalPosition({0, 1, 0});
    // The arguments are the same as before, yet the call reports a change: with the grandparent
    // moved, the old local values no longer give this world pose.
    EXPECT_TRUE(t->PlaceInWorld(p, q));
    EXPECT_TRUE(t->HasChanged());
    u->SetPositionAndRotation(p, q);
    EXPECT_TRUE(SameBits(t->LocalPosition(), u->LocalPosition()));
    c.grand->GetTransform()->Rotate({0, 30, 0});
    // Turning the grandparent changes the world rotation of t, so asking for q again needs a new
    // local rotation.
    EXPECT_TRUE(t->TurnInWorld(q));
    u->SetRotation(q);
    EXPECT_TRUE(SameBits(t->LocalRotation(), u->LocalRotation()));
    EXPECT_TRUE(SameBits(t->Rotation(), FreshRotation(t)));
}
