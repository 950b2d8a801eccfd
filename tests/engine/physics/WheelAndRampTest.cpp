/*
 * Covers two vehicle situations: wheels that carry, drive and brake a car, and markers lowered
 * onto a ramp. The car is one body with four child wheels, and the wheel state is read after Run,
 * since grounding and forces come from the step. The markers combine scripted motion with physics:
 * Update lowers them frame by frame until a collision callback makes the body kinematic, which
 * also stops Update. Expected heights are worked out from the ramp's geometry.
 */
#include "tests/engine/physics/PhysicsFixture.h"

using namespace engine;

namespace {

// The pointers refer to scene objects that the struct does not own. Wheels are stored front left,
// front right, rear left, rear right, with +z as forward.
struct Car {
    SceneObject* body;
    Rigidbody* rb;
    std::vector<WheelCollider*> wheels;
};

Car MakeCar(Vector3 at) {
    Car car;
    car.body = SceneObject::Create("car");
    car.body->GetTransform()->SetPosition(at);
    car.body->AddComponent<BoxCollider>()->size = {1.8f, 0.5f, 4};
    car.rb = car.body->AddComponent<Rigidbody>();
    car.rb->mass = 1000;
    const Vector3 corners[] = {{-0.8f, 0, 1.4f}, {0.8f, 0, 1.4f}, {-0.8f, 0, -1.4f}, {0.8f, 0, -1.4f}};
    for (int i = 0; i < 4; ++i) {
        // Each wheel is a child of the car, so its corner is a local position and it moves with
        // the single body on the parent.
        auto* w = SceneObject::Create("wheel" + std::to_string(i), car.body->GetTransform());
        w->GetTransform()->SetLocalPosition(corners[i]);
        auto* wc = w->AddComponent<WheelCollider>();
        wc->radius = 0.35f;
        car.wheels.push_back(wc);
    }
    return car;
}

// The hill-start ramp: a wedge rising towards +z, width w, length l.
std::pair<std::vector<Vector3>, std::vector<int>> RampMesh(float w, float l, float h) {
    // The first four points are the slope and the last four the base. The low edge appears in
    // both, which leaves six distinct points.
    std::vector<Vector3> v{{-w / 2, 0, -l / 2}, {w / 2, 0, -l / 2}, {w / 2, h, l / 2},  {-w / 2, h, l / 2},
                           {-w / 2, 0, -l / 2}, {w / 2, 0, -l / 2}, {w / 2, 0, l / 2}, {-w / 2, 0, l / 2}};
    // Only the slope and the two side ends are listed. The caller makes the collider convex, and
    // the hull closes the base and the back from the points.
    return {v, {3, 2, 1, 3, 1, 0, 3, 4, 7, 5, 2, 6}};
}

// Moves down over a second like the marker's tween; freezes on the ramp.
class Marker : public Component, public PhysicsListener {
public:
    float startY = 3;
    float elapsed = 0;
    // Stays at -1 until the ramp is touched, a height the scripted motion cannot produce.
    float touchedHeight = -1;
    int touches = 0;

    void Update() override {
        auto* rb = GetComponent<Rigidbody>();
        // Being kinematic is the marker's sign that it has landed. Without this return the next
        // frame would push it down into the ramp again.
        if (rb->IsKinematic()) return;
        // Assumes 30 frames per second, which matches the frame length the ramp test passes to
        // Step.
        elapsed += 1.0f / 30;
        Vector3 p = GetTransform()->Position();
        // Sets the height from the elapsed time and does not add to it: after 15 frames it is 3 *
        // (1 - 0.5) = 1.5. It stops at 0 after one second.
        GetTransform()->SetPosition({p.x, std::max(0.0f, startY * (1 - elapsed)), p.z});
    }
    void OnCollisionEnter(const Collision& c) override {
        if (c.collider->Owner()->Name() != "pdddtchqb") return;
        ++touches;
        // Frozen inside the callback, so the height stored next is also the one the marker keeps.
        GetComponent<Rigidbody>()->SetKinematic(true);
        touchedHeight = GetTransform()->Position().y;
    }
};

}  // namespace

TEST_F(PhysicsTest, WheelsHoldTheCarUpAndReportTheGround) {
    auto* ground = Box("ground", {0, -0.5f, 0}, {50, 1, 200});
    Car car = MakeCar({0, 1, 0});
    Run(150);

    float supported = 0;
    for (auto* w : car.wheels) {
        ASSERT_TRUE(w->IsGrounded()) << w->Owner()->Name();
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_EQ(hit.collider.Get(), ground->GetComponent<Collider>());
        EXPECT_NEAR(hit.point.y, 0, 1e-3f);
        EXPECT_EQ(hit.normal, Vector3::Up());
        EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.05f);
        supported += hit.force;
    }
    // Summed over the four wheels, the force should equal the weight, 9810, within 5 percent or
    // about 490.
    EXPECT_NEAR(supported, 1000 * 9.81f, 1000 * 9.81f * 0.05f) << "the springs carry the weight";
    EXPECT_LT(car.rb->velocity.Magnitude(), 0.05f);
    float y = car.body->GetTransform()->Position().y;
    EXPECT_GT(y, 0.35f) << "the body floats on its suspension";
    EXPECT_LT(y, 0.65f);

    // Four wheels at 400 / 0.35 push with about 4570 in total, some 4.6 per second squared for
    // 1000 kg. Two seconds could give about 9, so 2 allows for losses.
    for (auto* w : car.wheels) w->motorTorque = 400;
    Run(100);
    EXPECT_GT(car.rb->velocity.z, 2.0f);
    EXPECT_LT(std::fabs(car.rb->velocity.x), 0.05f);
    EXPECT_GT(car.wheels[0]->Rpm(), 0);
    WheelHit hit;
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
    // Rolling without slip means one turn per 2 * pi * 0.35 = 2.2 of travel. At a speed of 2.2
    // that is about 60 turns a minute, and the tolerance admits a little slip.
    EXPECT_NEAR(car.wheels[0]->Rpm(), Vector3::Dot(car.rb->velocity, hit.forwardDir) / (2 * Mathf::PI * 0.35f) * 60,
                5.0f);

    for (auto* w : car.wheels) {
        // The motor is cleared first, so the brakes do not have to work against it.
        w->motorTorque = 0;
        w->brakeTorque = 3000;
    }
    Run(150);
    EXPECT_LT(car.rb->velocity.Magnitude(), 0.05f) << "brakes stop it";
}

TEST_F(PhysicsTest, WheelOffTheGroundReportsNothing) {
    Box("ground", {0, -0.5f, 0}, {5, 1, 5});
    auto* holder = SceneObject::Create("holder");
    holder->GetTransform()->SetPosition({0, 3, 0});
    auto* rb = holder->AddComponent<Rigidbody>();
    // Holds the wheel in the air at y = 3, as no gravity acts on a kinematic body.
    rb->SetKinematic(true);
    auto* w = SceneObject::Create("wheel", holder->GetTransform())->AddComponent<WheelCollider>();
    w->motorTorque = 50;
    Run(5);
    EXPECT_FALSE(w->IsGrounded());
    WheelHit hit;
    EXPECT_FALSE(w->GetGroundHit(hit));
    EXPECT_GT(w->Rpm(), 0) << "a driven wheel in the air spins up";
    holder->GetTransform()->SetPosition({0, 0.6f, 0});
    // One step is enough to find the ground after the move. The wheel state comes from the step,
    // not from the query.
    Run(1);
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_EQ(hit.collider->Owner()->Name(), "ground");
}

TEST_F(PhysicsTest, MarkersDroppedOnTheHillStartRampStopOnItsSurface) {
    // h comes to about 3.15, a slope of roughly 9 degrees over the length of 20.
    const float w = 5.15f, l = 20, h = 1.225f * w / 2;  // the built-in table's ramp
    auto* ramp = SceneObject::Create("pdddtchqb");
    ramp->SetLayer(16);
    auto [verts, tris] = RampMesh(w, l, h);
    auto* mc = ramp->AddComponent<MeshCollider>();
    mc->SetMesh(verts, tris);
    mc->SetConvex(true);
    // A closed hull of n points made of triangles has 2n - 4 of them: six distinct points give 8.
    ASSERT_EQ(mc->HullTriangles().size(), 8u) << "a wedge: two slopes' worth of quads and two ends";

    std::vector<Marker*> markers;
    // Positions from near the low edge to near the high one. At z = 9 the surface is at about 3.0,
    // so that marker overlaps the slope from the start.
    const float zs[] = {-9.5f, -5, 0, 4, 9};
    for (float z : zs) {
        auto* m = SceneObject::Create("marker");
        m->GetTransform()->SetPosition({1, 3, z});
        m->GetTransform()->SetLocalScale({0.2f, 0.2f, 0.2f});
        m->AddComponent<SphereCollider>();  // radius 0.5 scaled to 0.1
        // Strong drag keeps the fall from gravity small beside the scripted descent of 0.1 per
        // frame.
        m->AddComponent<Rigidbody>()->drag = 20;
        markers.push_back(m->AddComponent<Marker>());
    }
    // A marker beside the ramp never touches it.
    auto* off = SceneObject::Create("off");
    off->GetTransform()->SetPosition({10, 3, 0});
    off->GetTransform()->SetLocalScale({0.2f, 0.2f, 0.2f});
    off->AddComponent<SphereCollider>();
    off->AddComponent<Rigidbody>()->drag = 20;
    auto* offMarker = off->AddComponent<Marker>();

    // The descent takes one second. The second one shows that landed markers stay and that the one
    // beside the ramp gets down to 0.
    for (int i = 0; i < 60; ++i) loop.Step(1.0f / 30);  // two seconds at 30 frames

    float slope = std::atan(h / l);
    for (size_t i = 0; i < markers.size(); ++i) {
        float surface = h * (zs[i] + l / 2) / l;
        // The gap is measured vertically, so the radius is divided by the cosine. At z = 0 the
        // surface is at 1.577 and the centre rests at about 1.678.
        float resting = surface + 0.1f / std::cos(slope);  // centre of a sphere touching the slope
        EXPECT_EQ(markers[i]->touches, 1) << i;
        // A frame lowers the marker by 0.1, five times this tolerance, so the height must come
        // from the contact and not from where Update left it.
        EXPECT_NEAR(markers[i]->touchedHeight, resting, 0.02f) << "z = " << zs[i];
        EXPECT_NEAR(markers[i]->GetTransform()->Position().y, markers[i]->touchedHeight, 1e-5f) << "it stays";
    }
    EXPECT_EQ(offMarker->touches, 0);
    EXPECT_LT(off->GetTransform()->Position().y, 0.01f);
}
