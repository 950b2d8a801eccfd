/*
 * Builds a ramp out of one wedge mesh. StartCreate stores the sizes, derives the angle and
 * generates the mesh, which its owner and three child objects then share. The sizes must be set
 * before the mesh is made, and length and width must not be zero because both are divisors.
 */
#include "livemap/SlopedBoxGenerator.h"

#include <cmath>

#include "engine/app/Log.h"
#include "engine/core/FieldIo.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Primitive.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "livemap/RobotGenerateMap.h"

using engine::Vector3;

namespace {

// Reuses a filter or renderer that is already there, as on the owner, whose renderer StartCreate
// has just fetched.
void MakeSolid(engine::SceneObject* obj, const std::shared_ptr<engine::Mesh>& mesh) {
    obj->GetOrAddComponent<engine::MeshFilter>()->SetMesh(mesh);
    obj->GetOrAddComponent<engine::MeshRenderer>()->SetSharedMaterial(Robot::RobotGenerateMap::MapMaterial("Map/PQ_Mat"));
    auto* collider = obj->AddComponent<engine::MeshCollider>();
    collider->SetSharedMesh(mesh);
    collider->SetConvex(true);
}

}  // namespace

void SlopedBoxGenerator::Fields(engine::FieldIo& io) {
    io("width_", width_);
    io("length_", length_);
    io("height", height);
    io("slopeAngle", slopeAngle);
}

void SlopedBoxGenerator::StartCreate(float length, float width, float h) {
    if (auto* r = Owner()->GetOrAddComponent<engine::MeshRenderer>())
        r->SetSharedMaterial(Robot::RobotGenerateMap::MapMaterial("Map/PQ_Mat"));
    length_ = length;
    width_ = width;
    height = h;
    // Ten times the height over the length, as an angle in degrees: height 0.5 and length 5 give
    // atan(1), which is 45.
    slopeAngle = std::atan(height * 10.0f / length_) * engine::Mathf::Rad2Deg;
    engine::Log::Info("slopeAngle=" + std::to_string(slopeAngle));

    std::shared_ptr<engine::Mesh> mesh = GenerateSlopedBoxMesh();
    MakeSolid(Owner(), mesh);
    // Up over the first half, down over the second; then the same pair again.
    AddHalf(mesh, true);
    AddHalf(mesh, false);
    AddHalf(mesh, true);
}

std::shared_ptr<engine::Mesh> SlopedBoxGenerator::GenerateSlopedBoxMesh() {
    const float w = width_, l = length_;
    // Takes the tangent back out of the angle, so height 0.2, length 8 and width 4 give 0.25 * 4 /
    // 2 = 0.5.
    const float h = std::tan(slopeAngle * engine::Mathf::Deg2Rad) * w / 2;
    std::vector<Vector3> v = {
        {-w / 2, 0, -l / 2}, {w / 2, 0, -l / 2}, {w / 2, h, l / 2}, {-w / 2, h, l / 2},
        {-w / 2, 0, -l / 2}, {w / 2, 0, -l / 2}, {w / 2, 0, l / 2}, {-w / 2, 0, l / 2},
    };
    std::vector<engine::Vector2> uv;
    // Shifts the centred x and z into 0 to 1: -w/2 becomes 0 and w/2 becomes 1.
    for (const Vector3& p : v) uv.emplace_back((p.x + w / 2) / w, (p.z + l / 2) / l);
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "SlopedBox";
    mesh->SetVertices(std::move(v));
    mesh->SetTriangles({3, 2, 1, 3, 1, 0, 3, 4, 7, 5, 2, 6});
    mesh->SetUVs(std::move(uv));
    mesh->RecalculateNormals();
    return mesh;
}

// A turned half sits one length further along z and faces backwards, so the high ends meet. With
// length 4 the owner spans -2 to 2 and the turned half 2 to 6.
void SlopedBoxGenerator::AddHalf(const std::shared_ptr<engine::Mesh>& mesh, bool turned) {
    engine::SceneObject* half = engine::CreatePrimitive(engine::PrimitiveType::Cube, GetTransform());
    half->SetName(Owner()->Name());
    half->SetLayer(Robot::RobotGenerateMap::kSlopeLayer);
    MakeSolid(half, mesh);
    // In the ramp's own frame, whatever its pose is by now.
    half->GetTransform()->SetLocalPosition(turned ? Vector3(0, 0, length_) : Vector3::Zero());
    half->GetTransform()->SetLocalRotation(engine::Quaternion::Euler(0, turned ? 180.0f : 0.0f, 0));
}
