#pragma once
// Collision geometry in world space: the shapes colliders turn into, the
// contact test between any two of them, ray tests and the convex hull used by
// convex mesh colliders. Plain data; no scene objects here.
#include <array>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"

namespace engine::physics {

struct Plane {
    Vector3 normal;  // outward, unit length
    float d = 0;     // Dot(normal, x) == d on the plane
};

using Triangle = std::array<int, 3>;

// A convex polyhedron (solid) or a single flat triangle (not solid).
struct ConvexPoly {
    std::vector<Vector3> verts;
    std::vector<Triangle> tris;
    std::vector<Plane> planes;
    std::vector<Vector3> edges;  // distinct edge directions, unit length
    Vector3 centroid;
    bool solid = true;
};

enum class ShapeKind { None, Sphere, Capsule, Convex, Triangles };

struct Shape {
    ShapeKind kind = ShapeKind::None;
    Vector3 a, b;     // sphere centre in a; capsule segment a-b
    float radius = 0;
    ConvexPoly poly;  // Convex
    std::vector<Vector3> meshVerts;   // Triangles
    std::vector<Triangle> meshTris;   // Triangles, front face clockwise
    Bounds bounds;
};

// Normal points from the first shape towards the second: moving the second
// by normal * depth separates them.
struct Contact {
    Vector3 normal;
    float depth = 0;
    Vector3 point;
};

struct RayResult {
    float distance = 0;
    Vector3 normal;
    int triangleIndex = -1;
};

Shape MakeSphere(const Vector3& center, float radius);
Shape MakeCapsule(const Vector3& a, const Vector3& b, float radius);
// Convex polyhedron from world vertices and the triangles of its hull.
Shape MakeConvex(std::vector<Vector3> verts, const std::vector<Triangle>& tris);
Shape MakeBox(const Matrix4x4& localToWorld, const Vector3& center, const Vector3& size);
Shape MakeTriangles(std::vector<Vector3> verts, std::vector<Triangle> tris);

bool Collide(const Shape& a, const Shape& b, Contact& out);
// Rays that start inside a solid shape do not hit it; triangle soups are
// hit from the front only unless backFaces.
bool RaycastShape(const Shape& s, const Ray& ray, float maxDistance, RayResult& out, bool backFaces = false);
Vector3 ClosestPoint(const Shape& s, const Vector3& p);

// Hull triangles (outward) of a point cloud; false when the points are flat
// or fewer than four distinct ones.
bool BuildHull(const std::vector<Vector3>& points, std::vector<Vector3>& hullVerts, std::vector<Triangle>& hullTris);

Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);

}  // namespace engine::physics
