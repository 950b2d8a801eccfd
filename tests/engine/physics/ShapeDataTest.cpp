#include "engine/core/Prefab.h"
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
    box->size = {2, 2, 6};
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_NEAR(hit.distance, 17, 1e-4f);
    box->center = {0, 5, 0};
    EXPECT_FALSE(Physics::Raycast(ray, hit));

    auto* m = SceneObject::Create("mesh")->AddComponent<MeshCollider>();
    m->SetMesh({{-1, 0, 4}, {1, 0, 4}, {0, 2, 4}}, {0, 2, 1});  // faces -z
    ASSERT_TRUE(Physics::Raycast({0, 0.5f, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider.Get(), m);
    EXPECT_EQ(hit.triangleIndex, 0);
    m->SetMesh({{-1, 0, 4}, {1, 0, 4}, {0, 2, 4}}, {0, 1, 2});  // flipped: now a back face
    EXPECT_FALSE(Physics::Raycast({0, 0.5f, 0}, {0, 0, 1}, hit, 10));
}

TEST_F(PhysicsTest, MeshColliderTakesTheFiltersMesh) {
    auto mesh = std::make_shared<Mesh>();
    std::vector<Vector3> v;
    for (int i = 0; i < 8; ++i) v.push_back({(i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f});
    ASSERT_TRUE(mesh->SetVertices(v));
    ASSERT_TRUE(mesh->SetTriangles({0, 1, 2}));
    auto* o = SceneObject::Create("cube");
    o->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    auto* mc = o->AddComponent<MeshCollider>();
    EXPECT_EQ(mc->SharedMesh(), mesh);
    mc->SetConvex(true);  // the hull of all eight vertices, whatever the triangles say
    EXPECT_TRUE(Physics::CheckSphere({0, -0.9f, 0.9f}, 0.05f));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.distance, 4, 1e-4f);
}

TEST_F(PhysicsTest, TemplatesAndCopiesCarryPhysicsFields) {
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

    auto* copy = Instantiate(crate);
    EXPECT_EQ(copy->GetComponent<BoxCollider>()->size, (Vector3{2, 1, 2}));
    EXPECT_FLOAT_EQ(copy->GetComponent<Rigidbody>()->drag, 2);
    EXPECT_EQ(Physics::ColliderCount(), 2);
    EXPECT_EQ(Physics::RaycastAll({0, 10, 0}, {0, -1, 0}).size(), 2u);
}
