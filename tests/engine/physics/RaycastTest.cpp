/*
 * Checks the queries that need no simulation step: layer names and masks, rays against each
 * collider shape, sphere overlaps and the convex hull builder. Tests place colliders and query at
 * once, so results come straight from the current transforms and shape data. Expected distances
 * run from the ray origin to the near surface, not to the object's centre. The shape cases are a
 * table: each builds its shape through a function, and one test body checks distance, normal and
 * point.
 */
#include "tests/engine/physics/PhysicsFixture.h"

using namespace engine;

TEST(LayerMask, NamesAndMasks) {
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
    EXPECT_EQ(LayerMask::NameToLayer("NoSuchLayer"), -1);
    EXPECT_EQ(LayerMask::NameToLayer(""), -1);
    // Index 3 is refused because it is reserved, and 32 because a mask has bits 0 to 31 only.
    EXPECT_FALSE(LayerMask::SetLayerName(3, "Mine")) << "built-in range";
    EXPECT_FALSE(LayerMask::SetLayerName(32, "Mine"));
    ASSERT_TRUE(LayerMask::SetLayerName(16, "Ramp"));
    ASSERT_TRUE(LayerMask::SetLayerName(9, "Lines"));
    EXPECT_EQ(LayerMask::NameToLayer("Ramp"), 16);
    EXPECT_EQ(LayerMask::LayerToName(9), "Lines");
    // An index out of range and a valid one without a name both give an empty string, so the
    // result does not tell them apart.
    EXPECT_EQ(LayerMask::LayerToName(40), "");
    EXPECT_EQ(LayerMask::LayerToName(12), "");
    // A name that is not found adds no bit and does not spoil the rest: 65536 + 512 = 66048.
    EXPECT_EQ(LayerMask::GetMask({"Ramp", "Lines", "Nope"}), (1 << 16) | (1 << 9));
    EXPECT_EQ(LayerMask::GetMask(std::vector<std::string>{"Default", "UI"}), 1 | (1 << 5));
}

TEST_F(PhysicsTest, RaycastAllIsInDistanceOrderAndHonoursMasksAndReach) {
    // Created far to near so that enable order is not distance order.
    Box("far", {0, 0, 30}, {2, 2, 2}, 9);
    Box("mid", {0, 0, 20}, {2, 2, 2}, 0);
    Box("near", {0, 0, 10}, {2, 2, 2}, 16);
    Box("ignored", {0, 0, 15}, {2, 2, 2}, 2);  // "Ignore Raycast" skipped by default
    auto* trig = Box("trigger", {0, 0, 5}, {2, 2, 2}, 0);
    trig->GetComponent<BoxCollider>()->isTrigger = true;

    // Each box reaches 1 towards the origin, so the ray meets them at 4 (trigger), 9 (near), 14
    // (ignored), 19 (mid) and 29 (far).
    Ray ray({0, 0, 0}, {0, 0, 1});
    auto names = [](const std::vector<RaycastHit>& hits) {
        std::vector<std::string> n;
        for (const auto& h : hits) n.push_back(h.collider->Owner()->Name());
        return n;
    };
    auto all = Physics::RaycastAll(ray);
    EXPECT_EQ(names(all), (std::vector<std::string>{"trigger", "near", "mid", "far"}));
    // Stops the test here if hits are absent, since the lines below index into the list.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_NEAR(all[1].distance, 9, 1e-4f);
    EXPECT_EQ(all[1].point, (Vector3{0, 0, 9}));
    EXPECT_EQ(all[1].normal, (Vector3{0, 0, -1}));

    EXPECT_EQ(names(Physics::RaycastAll(ray, Mathf::Infinity, Physics::DefaultRaycastLayers,
                                        QueryTriggerInteraction::Ignore)),
              (std::vector<std::string>{"near", "mid", "far"}));
    // AllLayers brings back the box on layer 2, which the default mask leaves out.
    EXPECT_EQ(names(Physics::RaycastAll(ray, Mathf::Infinity, Physics::AllLayers, QueryTriggerInteraction::Ignore)),
              (std::vector<std::string>{"near", "ignored", "mid", "far"}));
    // Reach is compared with the surface distance: 19.5 still includes mid at 19, while 18.9 below
    // drops it.
    EXPECT_EQ(names(Physics::RaycastAll(ray, 19.5f, Physics::AllLayers, QueryTriggerInteraction::Ignore)),
              (std::vector<std::string>{"near", "ignored", "mid"}));
    EXPECT_EQ(names(Physics::RaycastAll(ray, 18.9f, Physics::AllLayers, QueryTriggerInteraction::Ignore)),
              (std::vector<std::string>{"near", "ignored"}));
    // The mask also removes the trigger, which is on layer 0, though triggers are not excluded in
    // this call.
    EXPECT_EQ(names(Physics::RaycastAll(ray, Mathf::Infinity, (1 << 9) | (1 << 16))),
              (std::vector<std::string>{"near", "far"}));

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Mathf::Infinity, 1 << 9));
    EXPECT_EQ(hit.collider->Owner()->Name(), "far");
    EXPECT_NEAR(hit.distance, 29, 1e-4f);
    // The far box lies on the ray at 29, just beyond this reach of 28.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 28.0f, 1 << 9));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, hit));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit)) << "a zero direction hits nothing";

    // Disabled colliders and inactive objects drop out.
    Object::DestroyImmediate(trig);
    SceneObject::Find("near")->SetActive(false);
    // With the trigger destroyed and the near box inactive, mid is the first candidate. The box at
    // 15 lies closer but its layer is masked out by default.
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider->Owner()->Name(), "mid");
}

// One row of the table. make adds the collider to a fresh object, and distance and normal are read
// only when hits is true, so rows that miss can leave them empty.
struct ShapeRayCase {
    const char* name;
    std::function<void(SceneObject*)> make;
    Vector3 origin, direction;
    bool hits;
    float distance;
    Vector3 normal;
};

class ShapeRay : public PhysicsTest, public ::testing::WithParamInterface<ShapeRayCase> {};

TEST_P(ShapeRay, HitsWhereTheShapeIs) {
    const auto& c = GetParam();
    auto* o = SceneObject::Create(c.name);
    c.make(o);
    RaycastHit hit;
    bool got = Physics::Raycast(c.origin, c.direction, hit, 100.0f);
    ASSERT_EQ(got, c.hits);
    // A miss that was expected ends here, as hit then holds nothing to compare.
    if (!got) return;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_LT(Vector3::Distance(hit.normal, c.normal), 1e-3f)
        << hit.normal.x << " " << hit.normal.y << " " << hit.normal.z;
    // Distance is in world units along the normalised direction, whatever the length of the
    // direction passed in.
    EXPECT_LT(Vector3::Distance(hit.point, c.origin + c.direction.Normalized() * c.distance), 1e-3f);
}

namespace {
// A unit-scale wedge: floor 2 x 2 at y=0, top edge at y=1 over z=+1.
void Wedge(MeshCollider* m) {
    // The first two triangles form the slope, the next two the floor and the last two the back
    // wall. Order sets the facing: for 3, 2, 1 the edge cross product is (0, 4, -2), up and out.
    // The slope rises 1 over 2, hence the normal (0, 2, -1) / sqrt(5), and at z = 0 it lies at y =
    // 0.5.
    m->SetMesh({{-1, 0, -1}, {1, 0, -1}, {1, 1, 1}, {-1, 1, 1}, {1, 0, 1}, {-1, 0, 1}},
               {3, 2, 1, 3, 1, 0, 0, 1, 4, 0, 4, 5, 5, 4, 2, 5, 2, 3});
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeRay,
    ::testing::Values(
        ShapeRayCase{"sphere",
                     [](SceneObject* o) {
                         o->GetTransform()->SetPosition({0, 0, 5});
                         o->AddComponent<SphereCollider>()->radius = 1;
                     },
                     {0, 0, 0}, {0, 0, 1}, true, 4, {0, 0, -1}},
        ShapeRayCase{"scaled sphere",
                     [](SceneObject* o) {
                         o->GetTransform()->SetPosition({0, 0, 5});
                         // A sphere stays a sphere under uneven scale and takes the largest
                         // factor, so the surface is at 5 - 1.5 = 3.5 although z itself is not
                         // scaled.
                         o->GetTransform()->SetLocalScale({1, 3, 1});
                         o->AddComponent<SphereCollider>();  // radius 0.5 * 3
                     },
                     {0, 0, 0}, {0, 0, 1}, true, 3.5f, {0, 0, -1}},
        ShapeRayCase{"from inside a sphere",
                     [](SceneObject* o) { o->AddComponent<SphereCollider>()->radius = 2; },
                     {0, 0, 0}, {0, 0, 1}, false, 0, {}},
        ShapeRayCase{"rotated box",
                     [](SceneObject* o) {
                         o->GetTransform()->SetPosition({0, 0, 10});
                         // Along the ray, the turned face is 1 / cos 30 = 1.155 in front of the
                         // centre, so the hit is at about 8.845. Its normal is -z turned by 30
                         // degrees.
                         o->GetTransform()->SetRotation(Quaternion::Euler(0, 30, 0));
                         o->AddComponent<BoxCollider>()->size = {2, 2, 2};
                     },
                     {0, 0, 0}, {0, 0, 1}, true, 10 - 1 / std::cos(30 * Mathf::Deg2Rad), {-0.5f, 0, -0.8660254f}},
        ShapeRayCase{"capsule side",
                     [](SceneObject* o) {
                         o->GetTransform()->SetPosition({0, 0, 5});
                         // The straight part spans y from -0.5 to 0.5, so a ray at y = 0.3 meets
                         // the side and not a rounded cap.
                         o->AddComponent<CapsuleCollider>();  // radius 0.5, height 2, along Y
                     },
                     {0, 0.3f, 0}, {0, 0, 1}, true, 4.5f, {0, 0, -1}},
        ShapeRayCase{"capsule cap",
                     [](SceneObject* o) { o->AddComponent<CapsuleCollider>(); },
                     {0, 10, 0}, {0, -1, 0}, true, 9, {0, 1, 0}},
        ShapeRayCase{"convex wedge top",
                     [](SceneObject* o) {
                         auto* m = o->AddComponent<MeshCollider>();
                         // The hull is built from the points, so it should give the same hit as
                         // the plain triangles in the next case.
                         Wedge(m);
                         m->SetConvex(true);
                     },
                     {0, 5, 0}, {0, -1, 0}, true, 4.5f, {0, 2 / std::sqrt(5.0f), -1 / std::sqrt(5.0f)}},
        ShapeRayCase{"triangle mesh front face",
                     [](SceneObject* o) { Wedge(o->AddComponent<MeshCollider>()); },
                     {0, 5, 0}, {0, -1, 0}, true, 4.5f, {0, 2 / std::sqrt(5.0f), -1 / std::sqrt(5.0f)}},
        ShapeRayCase{"triangle mesh back face",
                     [](SceneObject* o) {
                         // Only the sloped top: seen from below it is a back face.
                         o->AddComponent<MeshCollider>()->SetMesh({{-1, 0, -1}, {1, 0, -1}, {1, 1, 1}, {-1, 1, 1}},
                                                                  {3, 2, 1, 3, 1, 0});
                     },
                     {0, -5, 0}, {0, 1, 0}, false, 0, {}},
        ShapeRayCase{"miss beside", [](SceneObject* o) { o->AddComponent<BoxCollider>(); }, {2, 0, -5}, {0, 0, 1},
                     false, 0, {}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "capsule side" becomes
        // "capsule_side". Names must stay distinct after this replacement.
        std::string n = info.param.name;
        for (auto& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(PhysicsTest, ConvexHullIgnoresInnerAndRepeatedPoints) {
    std::vector<Vector3> pts;
    for (int i = 0; i < 8; ++i) pts.push_back({(i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f});
    // The centre, another inner point and a repeated corner must all vanish from the hull. What
    // remains is a cube: 8 corners and 6 faces of 2 triangles each.
    pts.push_back({0, 0, 0});
    pts.push_back({0.5f, -0.2f, 0.1f});
    pts.push_back({1, 1, 1});
    std::vector<Vector3> hv;
    std::vector<physics::Triangle> ht;
    ASSERT_TRUE(physics::BuildHull(pts, hv, ht));
    EXPECT_EQ(hv.size(), 8u);
    EXPECT_EQ(ht.size(), 12u);
    for (const auto& t : ht) {
        // The origin lies inside the cube, so an outward normal has a positive dot product with
        // any corner of its face.
        Vector3 n = Vector3::Cross(hv[t[1]] - hv[t[0]], hv[t[2]] - hv[t[0]]);
        EXPECT_GT(Vector3::Dot(n, hv[t[0]]), 0) << "every face faces out";
    }
    // Four points in one plane enclose no volume, so there is no hull to build.
    std::vector<Vector3> flat{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    EXPECT_FALSE(physics::BuildHull(flat, hv, ht));
}

TEST_F(PhysicsTest, OverlapSphereFindsTouchingColliders) {
    Box("a", {0, 0, 0}, {1, 1, 1});
    Box("b", {3, 0, 0}, {1, 1, 1});
    // The sphere covers x from 0.4 to 2.0. Box a ends at 0.5 and is touched, box b starts at 2.5
    // and is not.
    auto found = Physics::OverlapSphere({1.2f, 0, 0}, 0.8f);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Owner()->Name(), "a");
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 0}, 0.1f)) << "inside counts";
    EXPECT_FALSE(Physics::CheckSphere({1.5f, 3, 0}, 0.5f));
}
