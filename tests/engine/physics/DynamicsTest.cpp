/*
 * Checks how bodies move: forces and gravity change velocity, velocity changes position, and
 * contacts stop, hold, slide or bounce a body according to its material. Each test builds its
 * bodies, runs a fixed number of 0.02 s steps and compares the result with a value worked out by
 * hand, within a tolerance that leaves room for stepwise integration. Some tests set the static
 * gravity to zero to isolate one effect, and the fixture's destructor puts it back.
 */
#include "tests/engine/physics/PhysicsFixture.h"

using namespace engine;

namespace {

// A slab 6 x 1 x 6 as a convex mesh, its top face at local y = 0.5.
std::vector<Vector3> SlabVerts() {
    std::vector<Vector3> v;
    // The three low bits of i pick the signs of x, y and z, which gives the eight corners. For
    // example i = 5 (binary 101) gives (3, -0.5, 3).
    for (int i = 0; i < 8; ++i) v.push_back({(i & 1) ? 3.f : -3.f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 3.f : -3.f});
    return v;
}

}  // namespace

// Force scales with time and divides by mass, 10 / 2 * 0.02 = 0.1. Acceleration skips the mass, 10
// * 0.02 = 0.2. Impulse skips the time, 10 / 2 = 5. VelocityChange skips both and gives 10.
struct ForceCase {
    ForceMode mode;
    float expectedVelocity;  // after one 0.02 s step of AddForce(10) on a 2 kg body
};
class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModes, ChangeVelocityByTheirRule) {
    Physics::gravity = Vector3::Zero();
    auto* o = SceneObject::Create("body");
    auto* rb = o->AddComponent<Rigidbody>();
    rb->mass = 2;
    rb->AddForce({10, 0, 0}, GetParam().mode);
    Run(1);
    EXPECT_NEAR(rb->velocity.x, GetParam().expectedVelocity, 1e-5f);
    // The step moves the body with the velocity it has just updated. For Force that is 0.1 * 0.02
    // = 0.002, not zero and not half of it.
    EXPECT_NEAR(o->GetTransform()->Position().x, GetParam().expectedVelocity * 0.02f, 1e-6f);
    Run(1);
    EXPECT_NEAR(rb->velocity.x, GetParam().expectedVelocity, 1e-5f) << "forces last one step";
}

INSTANTIATE_TEST_SUITE_P(Modes, ForceModes,
                         ::testing::Values(ForceCase{ForceMode::Force, 0.1f}, ForceCase{ForceMode::Acceleration, 0.2f},
                                           ForceCase{ForceMode::Impulse, 5.0f},
                                           ForceCase{ForceMode::VelocityChange, 10.0f}));

// None of the four bodies is given a collider, so they can share the origin without touching.
TEST_F(PhysicsTest, FreeFallDragKinematicAndConstraints) {
    auto* fall = SceneObject::Create("fall");
    auto* rb = fall->AddComponent<Rigidbody>();
    auto* draggy = SceneObject::Create("draggy")->AddComponent<Rigidbody>();
    draggy->drag = 20;
    auto* kin = SceneObject::Create("kin")->AddComponent<Rigidbody>();
    kin->SetKinematic(true);
    auto* locked = SceneObject::Create("locked")->AddComponent<Rigidbody>();
    locked->constraints = RigidbodyConstraints::FreezePositionY;
    Run(50);  // one second
    EXPECT_NEAR(rb->velocity.y, -9.81f, 1e-3f);
    // Updating velocity before position overshoots the exact -4.905. Fifty steps sum to -9.81 *
    // 0.0004 * 1275, about -5.0, which the tolerance covers.
    EXPECT_NEAR(fall->GetTransform()->Position().y, -4.905f, 0.15f);
    // The speed settles where drag times speed equals gravity, 9.81 / 20 = 0.49. One second is
    // twenty times the settling time of 1 / 20 s.
    EXPECT_NEAR(draggy->velocity.y, -9.81f / 20, 0.05f) << "drag caps the fall speed";
    EXPECT_EQ(kin->GetTransform()->Position(), Vector3::Zero());
    EXPECT_EQ(locked->GetTransform()->Position(), Vector3::Zero());
    rb->SetKinematic(true);
    EXPECT_EQ(rb->velocity, Vector3::Zero());
}

TEST_F(PhysicsTest, TorqueSpinsAboutTheLeftHandedAxis) {
    Physics::gravity = Vector3::Zero();
    auto* o = SceneObject::Create("spinner");
    o->AddComponent<BoxCollider>();
    auto* rb = o->AddComponent<Rigidbody>();
    // Without damping the spin persists over the later steps, so the turn checked at the end can
    // build up.
    rb->angularDrag = 0;
    // Pushing the right side forward turns the body to the left (about -Y).
    rb->AddForceAtPosition({0, 0, 1}, {1, 0, 0}, ForceMode::Impulse);
    // The position (1, 0, 0) crossed with the impulse (0, 0, 1) gives (0, -1, 0), hence the
    // negative Y spin after the step. Before it the point must still be at rest.
    EXPECT_LT(rb->GetPointVelocity({1, 0, 0}).z, 1e-6f) << "impulses wait for the step";
    Run(1);
    EXPECT_LT(rb->angularVelocity.y, 0);
    // The spin adds its own forward motion at the right side, on top of the velocity of the
    // centre.
    EXPECT_GT(rb->GetPointVelocity({1, 0, 0}).z, rb->velocity.z);
    Run(10);
    EXPECT_GT(Vector3::Dot(o->GetTransform()->Right(), Vector3::Forward()), 0.5f);
    EXPECT_GT(Vector3::Dot(o->GetTransform()->Forward(), Vector3::Left()), 0);
}

TEST_F(PhysicsTest, SphereDroppedOnATiltedConvexMeshStopsOnIt) {
    auto* slab = SceneObject::Create("slab");
    slab->GetTransform()->SetRotation(Quaternion::Euler(15, 0, 0));
    auto* mc = slab->AddComponent<MeshCollider>();
    mc->SetMesh(SlabVerts(), {});
    mc->SetConvex(true);

    auto* ball = SceneObject::Create("ball");
    ball->GetTransform()->SetPosition({0.5f, 3, 0.5f});
    ball->AddComponent<SphereCollider>()->radius = 0.25f;
    auto* rb = ball->AddComponent<Rigidbody>();
    Run(150);

    Vector3 up = slab->GetTransform()->Up();
    Vector3 topPoint = slab->GetTransform()->TransformPoint({0, 0.5f, 0});
    Vector3 p = ball->GetTransform()->Position();
    // Distance of the centre from the plane of the top face, measured along the face normal. Any
    // point of that plane would serve as reference, and a resting sphere gives its radius.
    float height = Vector3::Dot(p - topPoint, up);
    EXPECT_NEAR(height, 0.25f, 0.01f) << "resting on the top face";
    EXPECT_LT(rb->velocity.Magnitude(), 0.01f);
    // Friction on a 15 degree slope holds it where it landed; only the push
    // out along the tilted normal moves it a little in z.
    EXPECT_NEAR(p.x, 0.5f, 0.01f);
    EXPECT_NEAR(p.z, 0.5f, 0.06f);
    Vector3 before = p;
    Run(50);
    EXPECT_LT(Vector3::Distance(ball->GetTransform()->Position(), before), 0.005f) << "it stays put";
}

TEST_F(PhysicsTest, IceSlidesWhereRubberHolds) {
    auto ice = std::make_shared<PhysicMaterial>("ice");
    ice->staticFriction = ice->dynamicFriction = 0.02f;
    // Minimum lets the low value win whatever friction the ball's side brings. Holding on 15
    // degrees takes about tan 15 = 0.27, far above 0.02.
    ice->frictionCombine = PhysicMaterialCombine::Minimum;
    auto* slab = SceneObject::Create("slab");
    slab->GetTransform()->SetRotation(Quaternion::Euler(15, 0, 0));
    auto* mc = slab->AddComponent<MeshCollider>();
    mc->SetMesh(SlabVerts(), {});
    mc->SetConvex(true);
    mc->sharedMaterial = ice;
    auto* ball = SceneObject::Create("ball");
    ball->GetTransform()->SetPosition({0, 2, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.25f;
    auto* rb = ball->AddComponent<Rigidbody>();
    // The ball lands after about 0.5 s and slides for the other 0.7 s at roughly 2.3 per second
    // squared, so about 1.6 is expected and 0.5 is a loose bound.
    Run(60);
    EXPECT_GT(rb->velocity.Magnitude(), 0.5f);
    EXPECT_GT(rb->velocity.z, 0) << "pitching by +15 lowers the +z edge";
}

TEST_F(PhysicsTest, BoxAndCapsuleComeToRestOnAFloor) {
    Box("floor", {0, -0.5f, 0}, {20, 1, 20});
    auto* box = Box("box", {0, 2, 0}, {1, 1, 1});
    // The yaw keeps the bottom face level, so the resting height is still half the box, but its
    // corners no longer line up with the floor's axes.
    box->GetTransform()->SetRotation(Quaternion::Euler(0, 30, 0));
    auto* rbBox = box->AddComponent<Rigidbody>();
    auto* cap = SceneObject::Create("capsule");
    cap->GetTransform()->SetPosition({4, 3, 0});
    cap->AddComponent<CapsuleCollider>();
    cap->AddComponent<Rigidbody>();
    Run(150);
    EXPECT_NEAR(box->GetTransform()->Position().y, 0.5f, 0.01f);
    EXPECT_NEAR(cap->GetTransform()->Position().y, 1.0f, 0.01f);
    EXPECT_LT(rbBox->velocity.Magnitude(), 0.01f);
}

TEST_F(PhysicsTest, BouncinessReturnsTheBall) {
    auto bouncy = std::make_shared<PhysicMaterial>("bouncy");
    bouncy->bounciness = 1;
    // Maximum keeps the floor's own bounciness from lowering the result, since only the ball
    // carries this material.
    bouncy->bounceCombine = PhysicMaterialCombine::Maximum;
    Box("floor", {0, -0.5f, 0}, {20, 1, 20});
    auto* ball = SceneObject::Create("ball");
    ball->GetTransform()->SetPosition({0, 3, 0});
    ball->AddComponent<SphereCollider>()->sharedMaterial = bouncy;
    auto* dull = SceneObject::Create("dull");
    dull->GetTransform()->SetPosition({3, 3, 0});
    dull->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    dull->AddComponent<Rigidbody>();
    float peakAfterBounce = 0, dullPeak = 0;
    bool bounced = false;
    for (int i = 0; i < 150; ++i) {
        Run(1);
        float y = ball->GetTransform()->Position().y;
        // The centre touches down at y = 0.5. Until then peaks are ignored, or the starting height
        // of 3 would pass for a bounce.
        if (y < 0.6f) bounced = true;
        if (bounced) peakAfterBounce = std::max(peakAfterBounce, y);
        // Landing takes about 36 steps, so from step 50 on only a rebound could lift this ball
        // above its resting height of 0.5.
        if (i > 50) dullPeak = std::max(dullPeak, dull->GetTransform()->Position().y);
    }
    EXPECT_GT(peakAfterBounce, 2.0f);
    EXPECT_LT(dullPeak, 0.55f);
}
