/*
 * Turns colliders into world-space shapes and answers bounds, ray and nearest-point queries on
 * them. The queries go through CachedShape, which calls the virtual WorldShape only when the
 * transform or the shape's own values differ from the last build. Box, sphere, capsule and mesh
 * each derive their shape from the current transform; a convex mesh also keeps a local-space hull
 * that is built on demand. Enabling a collider registers it with Physics, and disabling or
 * destroying it takes it out.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

namespace {

// Signs are dropped so that a mirrored object, say with scale -2, still gives positive radii and
// lengths.
Vector3 AbsScale(const Transform* t) {
    Vector3 s = t->LossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

}  // namespace

Rigidbody* Collider::AttachedRigidbody() const {
    auto* rb = GetComponentInParent<Rigidbody>();
    // A disabled body gives null; the search does not go on to another one further up.
    return rb && rb->IsActiveAndEnabled() ? rb : nullptr;
}

// The key is the 16 matrix values followed by whatever ShapeKey adds, compared exactly. A field
// that affects WorldShape must therefore be in ShapeKey, or changing it leaves the old shape in
// use. The returned reference shows new contents after a later rebuild.
const physics::Shape& Collider::CachedShape() const {
    std::vector<float> key;
    key.reserve(24);
    Matrix4x4 m = GetTransform()->LocalToWorldMatrix();
    key.insert(key.end(), m.Data(), m.Data() + 16);
    ShapeKey(key);
    if (!cacheValid_ || key != cacheKey_) {
        cache_ = WorldShape();
        cacheKey_ = std::move(key);
        cacheValid_ = true;
    }
    return cache_;
}

Bounds Collider::GetBounds() const { return CachedShape().bounds; }

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    physics::RayResult r;
    // `hit` is left untouched on a miss.
    if (!physics::RaycastShape(CachedShape(), ray, maxDistance, r, Physics::queriesHitBackfaces)) return false;
    hit.distance = r.distance;
    hit.point = ray.GetPoint(r.distance);
    hit.normal = r.normal;
    hit.triangleIndex = r.triangleIndex;
    hit.collider = Handle<Collider>(const_cast<Collider*>(this));
    return true;
}

Vector3 Collider::ClosestPoint(const Vector3& position) const {
    return physics::ClosestPoint(CachedShape(), position);
}

// Physics is given a raw pointer, so it has to be withdrawn before the collider goes away.
void Collider::OnEnable() { Physics::Register(this); }
void Collider::OnDisable() { Physics::Unregister(this); }
void Collider::OnDestroy() { Physics::Unregister(this); }

physics::Shape BoxCollider::WorldShape() const {
    return physics::MakeBox(GetTransform()->LocalToWorldMatrix(), center, size);
}

physics::Shape SphereCollider::WorldShape() const {
    const Transform* t = GetTransform();
    Vector3 s = AbsScale(t);
    // A sphere cannot become an ellipsoid, so the largest scale wins: radius 0.5 under scale (1,
    // 3, 2) becomes 1.5.
    return physics::MakeSphere(t->TransformPoint(center), radius * std::max({s.x, s.y, s.z}));
}

physics::Shape CapsuleCollider::WorldShape() const {
    const Transform* t = GetTransform();
    Vector3 s = AbsScale(t);
    int axis = std::clamp(direction, 0, 2);
    float axisScale = s[axis];
    float r = radius * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    Vector3 localAxis;
    localAxis[axis] = 1;
    Vector3 dir = t->TransformDirection(localAxis).Normalized();
    // With radius 0.5, height 2, direction 1 and scale (1, 3, 2), r is 1 and half is 2 * 3 * 0.5 -
    // 1 = 2, so the total length is 6. When the caps use up the whole height, half is 0 and a
    // sphere remains.
    float half = std::max(0.0f, height * axisScale * 0.5f - r);
    Vector3 c = t->TransformPoint(center);
    return physics::MakeCapsule(c + dir * half, c - dir * half, r);
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    hullDirty_ = true;
    ++version_;
}

// The collider keeps its own copy of the geometry, so later edits to the Mesh do not reach it
// until this is called again.
void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    if (mesh_)
        SetMesh(mesh_->vertices(), mesh_->triangles());
    else
        SetMesh({}, {});
}

void MeshCollider::Awake() {
    // Geometry assigned before Awake takes precedence over the object's MeshFilter.
    if (!mesh_ && vertices_.empty())
        if (auto* filter = GetComponent<MeshFilter>(); filter && filter->sharedMesh()) SetSharedMesh(filter->sharedMesh());
}

void MeshCollider::BuildHullIfNeeded() const {
    if (!hullDirty_) return;
    // Cleared before building, so points that give no hull are not tried again until SetMesh
    // replaces them.
    hullDirty_ = false;
    hullFlat_ = !physics::BuildHull(vertices_, hullVerts_, hullTris_);
}

const std::vector<physics::Triangle>& MeshCollider::HullTriangles() const {
    BuildHullIfNeeded();
    return hullTris_;
}

physics::Shape MeshCollider::WorldShape() const {
    Matrix4x4 m = GetTransform()->LocalToWorldMatrix();
    if (convex_) {
        BuildHullIfNeeded();
        if (!hullFlat_) {
            std::vector<Vector3> verts;
            verts.reserve(hullVerts_.size());
            // The hull is stored in local space, so moving the object only transforms its vertices
            // and needs no new hull.
            for (const auto& v : hullVerts_) verts.push_back(m.MultiplyPoint3x4(v));
            return physics::MakeConvex(std::move(verts), hullTris_);
        }
    }
    // Triangle soup (also a convex request whose points are flat).
    std::vector<Vector3> verts;
    verts.reserve(vertices_.size());
    for (const auto& v : vertices_) verts.push_back(m.MultiplyPoint3x4(v));
    // A negative determinant, as with scale (-1, 1, 1), reverses the winding; swapping two corners
    // below keeps the triangles facing outwards as before.
    bool mirrored = m.Determinant() < 0;
    std::vector<physics::Triangle> tris;
    int n = int(vertices_.size());
    // Leftover indices are ignored: 7 of them give two triangles.
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        int a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;  // a bad index drops one triangle
        tris.push_back(mirrored ? physics::Triangle{a, c, b} : physics::Triangle{a, b, c});
    }
    if (tris.empty()) return {};
    return physics::MakeTriangles(std::move(verts), std::move(tris));
}

Rigidbody* RaycastHit::rigidbody() const {
    auto* c = collider.Get();
    return c ? c->AttachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
    auto* c = collider.Get();
    return c ? c->GetTransform() : nullptr;
}

Transform* Collision::transform() const {
    auto* o = gameObject.Get();
    return o ? o->GetTransform() : nullptr;
}

}  // namespace engine
