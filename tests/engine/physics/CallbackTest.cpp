/*
 * Builds small scenes, advances them with Run and checks which callbacks reach a ContactLog, in
 * what order and under which name. A contact shows up as one Enter, a run of Stays and one Exit,
 * so the tests compare whole strings in the log. Whether a collider has a Rigidbody, and whether
 * that body is kinematic, decides if a pair is reported at all. The layer rules and autoSimulation
 * are reached through static names, so the tests that change them also set them back.
 */
#include "tests/engine/physics/PhysicsFixture.h"

using namespace engine;
using Strings = std::vector<std::string>;

namespace {

// Enter, then only stays, then one exit.
void ExpectEnterStayExit(const Strings& log, const std::string& kind, const std::string& other) {
    // A failed ASSERT leaves only this helper, not the calling test. It has to come first, because
    // front and back need a non-empty log and one Stay in the middle needs at least three entries.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), kind + "Enter:" + other);
    EXPECT_EQ(log.back(), kind + "Exit:" + other);
    for (size_t i = 1; i + 1 < log.size(); ++i) EXPECT_EQ(log[i], kind + "Stay:" + other) << i;
}

}  // namespace

TEST_F(PhysicsTest, TriggerReportsEnterStayExitOnBothSidesAndNeverCollides) {
    auto* gate = Box("gate", {0, 0, 0}, {2, 2, 1});
    gate->GetComponent<BoxCollider>()->isTrigger = true;
    auto* gateLog = gate->AddComponent<ContactLog>();
    auto* car = Box("car", {0, 0, -5}, {1, 1, 1});
    // The body is what makes the pair report, since two static colliders stay silent. Kinematic
    // keeps gravity away from the scripted path.
    car->AddComponent<Rigidbody>()->SetKinematic(true);
    auto* carLog = car->AddComponent<ContactLog>();
    for (int i = 0; i < 20; ++i) {
        // Halves are exact in float, so the last position, -5 + 0.5 * 19 = 4.5, can be compared
        // with equality below.
        car->GetTransform()->SetPosition({0, 0, -5 + 0.5f * i});
        Run(1);
    }
    ExpectEnterStayExit(gateLog->events, "Trigger", "car");
    ExpectEnterStayExit(carLog->events, "Trigger", "gate");
    // Touching counts: overlapping at z = -1 (enter), -0.5, 0, 0.5 (stays), 1; apart at 1.5 (exit).
    EXPECT_EQ(gateLog->Count("TriggerStay:car"), 4);
    EXPECT_EQ(car->GetTransform()->Position(), (Vector3{0, 0, 4.5f})) << "a trigger never pushes";
}

TEST_F(PhysicsTest, CollisionReportsEnterStayExitAndReachesTheBodyObject) {
    auto* floor = Box("floor", {0, -0.5f, 0}, {10, 1, 10});
    auto* floorLog = floor->AddComponent<ContactLog>();
    auto* ball = SceneObject::Create("ball");
    ball->GetTransform()->SetPosition({0, 2, 0});
    auto* rb = ball->AddComponent<Rigidbody>();
    auto* ballLog = ball->AddComponent<ContactLog>();
    auto* shell = SceneObject::Create("shell", ball->GetTransform());  // the collider sits on a child
    shell->AddComponent<SphereCollider>();
    auto* shellLog = shell->AddComponent<ContactLog>();
    Vector3 normalSeen;
    ballLog->onEnter = [&](const Collision& c) {
        ASSERT_EQ(c.contactCount(), 1);
        normalSeen = c.contacts[0].normal;
        EXPECT_EQ(c.collider.Get(), floor->GetComponent<BoxCollider>());
        EXPECT_FALSE(c.rigidbody) << "the floor has no body";
        EXPECT_LT(c.relativeVelocity.y, 0) << "the ball was falling";
    };
    // The sphere has 1.5 to fall, about 0.55 s or 28 steps, which leaves some 70 steps of contact
    // for the Stay count.
    Run(100);
    // Made kinematic before the move so that gravity cannot act on the ball. Lifted clear of the
    // floor, the pair then ends with its Exit.
    rb->SetKinematic(true);
    ball->GetTransform()->SetPosition({0, 5, 0});
    Run(2);

    ExpectEnterStayExit(ballLog->events, "Collision", "floor");
    EXPECT_EQ(shellLog->events, ballLog->events) << "the collider's own object hears it too";
    {
        SCOPED_TRACE("the floor names the other body's object");
        ExpectEnterStayExit(floorLog->events, "Collision", "ball");
    }
    EXPECT_EQ(normalSeen, Vector3::Up()) << "the normal points at the listener";
    EXPECT_GT(ballLog->Count("CollisionStay:floor"), 50);
}

TEST_F(PhysicsTest, StaticAndKinematicPairsStaySilent) {
    auto* a = Box("a", {0, 0, 0}, {1, 1, 1});
    auto* aLog = a->AddComponent<ContactLog>();
    auto* b = Box("b", {0.5f, 0, 0}, {1, 1, 1});  // static vs static
    b->AddComponent<ContactLog>();
    auto* trig = Box("t", {0, 0.5f, 0}, {1, 1, 1});  // static trigger vs static: nothing
    trig->GetComponent<BoxCollider>()->isTrigger = true;
    auto* k = Box("k", {0, -0.5f, 0}, {1, 1, 1});  // kinematic vs static: no collision
    k->AddComponent<Rigidbody>()->SetKinematic(true);
    Run(5);
    // The streamed message is evaluated only when the check fails, so front is not called on an
    // empty log.
    EXPECT_TRUE(aLog->events.empty()) << aLog->events.front();
}

TEST_F(PhysicsTest, IgnoredLayersAndPairsPassThrough) {
    Box("floor", {0, -0.5f, 0}, {10, 1, 10}, 16);
    auto* ghost = Box("ghost", {0, 1, 0}, {1, 1, 1}, 9);
    ghost->AddComponent<Rigidbody>();
    auto* solid = Box("solid", {3, 1, 0}, {1, 1, 1}, 9);
    solid->AddComponent<Rigidbody>();
    auto* pair = Box("pair", {-3, 1, 0}, {1, 1, 1}, 0);
    pair->AddComponent<Rigidbody>();
    // The layer 0 box is exempted through its collider pair, the two layer 9 boxes through the
    // layer rule set next.
    Physics::IgnoreCollision(pair->GetComponent<Collider>(), SceneObject::Find("floor")->GetComponent<Collider>());
    Physics::IgnoreLayerCollision(9, 16);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(16, 9));
    Run(40);
    // In 0.8 s of free fall a box drops about 3.1, from y = 1 to about -2.1. One held by the floor
    // would rest at 0.5.
    EXPECT_LT(ghost->GetTransform()->Position().y, 0.0f);
    EXPECT_LT(solid->GetTransform()->Position().y, 0.0f);
    EXPECT_LT(pair->GetTransform()->Position().y, 0.0f);
    Physics::IgnoreLayerCollision(9, 16, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(16, 9));
}

TEST_F(PhysicsTest, DestroyingTheOtherSideInACallbackIsSafe) {
    Box("floor", {0, -0.5f, 0}, {10, 1, 10});
    auto* ball = SceneObject::Create("ball");
    ball->GetTransform()->SetPosition({0, 1, 0});
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    auto* log = SceneObject::Find("floor")->AddComponent<ContactLog>();
    // ContactLog records the event before it calls onEnter, so the name is logged while the ball
    // still exists. Neither a Stay nor an Exit may follow.
    log->onEnter = [&](const Collision& c) { Object::DestroyImmediate(c.gameObject.Get()); };
    Run(60);
    EXPECT_EQ(log->events, (Strings{"CollisionEnter:ball"}));
    EXPECT_EQ(SceneObject::Find("ball"), nullptr);
}

TEST_F(PhysicsTest, ParticleEventsReachListeners) {
    auto* target = SceneObject::Create("target");
    auto* targetLog = target->AddComponent<ContactLog>();
    auto* rain = SceneObject::Create("rain");
    auto* rainLog = rain->AddComponent<ContactLog>();
    // These calls deliver without a step. The first argument is the receiver, the second the
    // object it is told about.
    Physics::SendParticleCollision(target, rain);
    Physics::SendParticleTrigger(rain);
    targetLog->SetEnabled(false);
    Physics::SendParticleCollision(target, rain);
    EXPECT_EQ(targetLog->events, (Strings{"ParticleCollision:rain"}));
    EXPECT_EQ(rainLog->events, (Strings{"ParticleTrigger"}));
}

TEST_F(PhysicsTest, SteppedByTheLoopsFixedStep) {
    auto* o = SceneObject::Create("o");
    auto* rb = o->AddComponent<Rigidbody>();
    loop.Step(0.1f);  // five fixed steps
    EXPECT_NEAR(rb->velocity.y, -9.81f * 0.1f, 1e-3f);
    Physics::autoSimulation = false;
    loop.Step(0.1f);
    Physics::autoSimulation = true;
    EXPECT_NEAR(rb->velocity.y, -9.81f * 0.1f, 1e-3f);
    // Simulate advances physics directly. The loop's 0.1 s plus 0.05 s here make 0.15 s of
    // gravity, because the step taken with autoSimulation off added none.
    Physics::Simulate(0.05f);
    EXPECT_NEAR(rb->velocity.y, -9.81f * 0.15f, 1e-3f);
}
