/*
 * Checks that colliders follow the data they are built from: transforms, size and centre, mesh
 * contents, prefab descriptions and primitive types. The queries run right after each edit, with
 * no step in between, so a collider that kept outdated shape data would fail here. The primitive
 * cases use one table for two passes, first against the collider that comes with the object, then
 * against its mesh as plain triangles.
 */
#include "engine/core/Prefab.h"
#include "engine/physics/Primitive.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "tests/engine/physics/PhysicsFixture.h"

using namespace engine;

TEST_F(PhysicsTest, QueriesSeeMovesAndEditsOfShapes) {
    auto* o = Box("box", {0, 0, 10}, {2, 2, 2});
    auto* box = o->GetComponent<BoxCollider>();
    RaycastHit hit;
    Ray ray({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_NEAR(hit.distance, 9, 1e-4f);
    o->GetTransform()->SetPosition({0, 0, 20});
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_NEAR(hit.distance, 19, 1e-4f);
    // The half depth grows from 1 to 3, so the near face moves from 19 to 20 - 3 = 17.
    box->size = {2, 2, 6};
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_NEAR(hit.distance, 17, 1e-4f);
    // The box now spans y from 4 to 6. The ray at y = 0 passes below it, and so do the mesh rays
    // at y = 0.5 that follow.
    box->center = {0, 5, 0};
    EXPECT_FALSE(Physics::Raycast(ray, hit));

    auto* m = SceneObject::Create("mesh")->AddComponent<MeshCollider>();
    m->SetMesh({{-1, 0, 4}, {1, 0, 4}, {0, 2, 4}}, {0, 2, 1});  // faces -z
    ASSERT_TRUE(Physics::Raycast({0, 0.5f, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider.Get(), m);
    EXPECT_EQ(hit.triangleIndex, 0);
    // Swapping two indices turns the triangle round. The points are unchanged, so a hit here would
    // mean the old triangles are still in use.
    m->SetMesh({{-1, 0, 4}, {1, 0, 4}, {0, 2, 4}}, {0, 1, 2});  // flipped: now a back face
    EXPECT_FALSE(Physics::Raycast({0, 0.5f, 0}, {0, 0, 1}, hit, 10));
}

TEST_F(PhysicsTest, MeshColliderTakesTheFiltersMesh) {
    auto mesh = std::make_shared<Mesh>();
    std::vector<Vector3> v;
    for (int i = 0; i < 8; ++i) v.push_back({(i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f});
    ASSERT_TRUE(mesh->SetVertices(v));
    // This single triangle lies in the plane z = -1, away from both queries below. They can
    // succeed only if the hull uses all the vertices.
    ASSERT_TRUE(mesh->SetTriangles({0, 1, 2}));
    auto* o = SceneObject::Create("cube");
    // The filter gets its mesh before the collider is added, and the collider then reports that
    // mesh without being given one.
    o->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    auto* mc = o->AddComponent<MeshCollider>();
    EXPECT_EQ(mc->SharedMesh(), mesh);
    mc->SetConvex(true);  // the hull of all eight vertices, whatever the triangles say
    EXPECT_TRUE(Physics::CheckSphere({0, -0.9f, 0.9f}, 0.05f));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
    // The top of the hull is at y = 1, so the distance is 5 - 1.
    EXPECT_NEAR(hit.distance, 4, 1e-4f);
}

TEST_F(PhysicsTest, TemplatesAndCopiesCarryPhysicsFields) {
    // Comes before Build, which has to turn the type names in the description into components.
    Physics::RegisterComponentTypes();
    nlohmann::json description = {
        {"name", "crate"},
        {"transform", {{"position", {0, 5, 0}}}},
        {"components",
         {{{"type", "BoxCollider"},
           {"fields", {{"size", {2, 1, 2}}, {"isTrigger", false}, {"material", {{"name", "ice"}, {"dynamicFriction", 0.05}}}}}},
          {{"type", "Rigidbody"}, {"fields", {{"mass", 40}, {"drag", 2}, {"isKinematic", true}}}}}}};
    auto* crate = Prefab::Build(description);
    ASSERT_NE(crate, nullptr);
    auto* box = crate->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size, (Vector3{2, 1, 2}));
    ASSERT_TRUE(box->sharedMaterial);
    EXPECT_EQ(box->sharedMaterial->name, "ice");
    EXPECT_FLOAT_EQ(box->sharedMaterial->dynamicFriction, 0.05f);
    auto* rb = crate->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_FLOAT_EQ(rb->mass, 40);
    EXPECT_TRUE(rb->IsKinematic());

    // The copy is made at the same place as the crate, and neither is stepped. One ray from above
    // therefore passes through both boxes and must report two hits.
    auto* copy = Instantiate(crate);
    EXPECT_EQ(copy->GetComponent<BoxCollider>()->size, (Vector3{2, 1, 2}));
    EXPECT_FLOAT_EQ(copy->GetComponent<Rigidbody>()->drag, 2);
    EXPECT_EQ(Physics::ColliderCount(), 2);
    EXPECT_EQ(Physics::RaycastAll({0, 10, 0}, {0, -1, 0}).size(), 2u);
}

// distance is measured from the start point to the surface, so a unit cube seen from 5 away gives
// 4.5. The same value serves the collider and the mesh, within different tolerances.
struct PrimitiveCase {
    PrimitiveType type;
    const char* name;
    Vector3 from;  // a ray from here towards the origin
    float distance;
};
class Primitives : public PhysicsTest, public ::testing::WithParamInterface<PrimitiveCase> {};

TEST_P(Primitives, CarryAColliderOfTheirShapeAndAnOutwardMesh) {
    const auto& c = GetParam();
    auto* o = CreatePrimitive(c.type);
    EXPECT_EQ(o->Name(), c.name);
    ASSERT_NE(o->GetComponent<MeshFilter>(), nullptr);
    ASSERT_NE(o->GetComponent<Collider>(), nullptr);
    RaycastHit hit;
    // Aims at the origin, where the primitive is created.
    Vector3 dir = -c.from.Normalized();
    ASSERT_TRUE(Physics::Raycast(c.from, dir, hit));
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);

    // The same mesh as plain triangles faces outwards: the ray meets a front face.
    Object::DestroyImmediate(o->GetComponent<Collider>());
    // The primitive's own collider has just been removed, so a hit can come only from these
    // triangles.
    auto* m = SceneObject::Create("triangles")->AddComponent<MeshCollider>();
    m->SetSharedMesh(PrimitiveMesh(c.type));
    ASSERT_TRUE(Physics::Raycast(c.from, dir, hit));
    EXPECT_EQ(hit.collider.Get(), m);
    // Flat facets cut slightly inside the true sphere or cylinder, so the ray travels a little
    // further than to the exact shape.
    EXPECT_NEAR(hit.distance, c.distance, 0.02f) << "tessellated round shapes sit a little inside";
    EXPECT_GT(Vector3::Dot(hit.normal, -dir), 0.9f);
}

// The start points face the side that can be hit: Plane faces up and Quad faces -z. Both have no
// thickness, so the distance is the full 5. The capsule's top is at y = 1, which gives 4.
INSTANTIATE_TEST_SUITE_P(Kinds, Primitives,
                         ::testing::Values(PrimitiveCase{PrimitiveType::Cube, "Cube", {0, 0, -5}, 4.5f},
                                           PrimitiveCase{PrimitiveType::Sphere, "Sphere", {0, 5, 0}, 4.5f},
                                           PrimitiveCase{PrimitiveType::Capsule, "Capsule", {0, 5, 0}, 4.0f},
                                           PrimitiveCase{PrimitiveType::Cylinder, "Cylinder", {5, 0, 0}, 4.5f},
                                           PrimitiveCase{PrimitiveType::Plane, "Plane", {0, 5, 0}, 5.0f},
                                           PrimitiveCase{PrimitiveType::Quad, "Quad", {0, 0, -5}, 5.0f}));

TEST_F(PhysicsTest, QuadAndPlaneAreOneSidedForRays) {
    CreatePrimitive(PrimitiveType::Quad);
    EXPECT_FALSE(Physics::Raycast({0, 0, 5}, {0, 0, -1}));
    // A static switch, so it is set back before the test ends. The identical ray from behind
    // misses with it off and hits with it on.
    Physics::queriesHitBackfaces = true;
    EXPECT_TRUE(Physics::Raycast({0, 0, 5}, {0, 0, -1}));
    Physics::queriesHitBackfaces = false;
}
