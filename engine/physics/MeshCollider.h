#pragma once
// A collider from a mesh's vertices and triangles. Convex: the hull of the
// vertices, a solid that may move with a rigid body. Not convex: the
// triangles themselves, for static scenery (front faces clockwise).
#include <memory>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class Mesh;

class MeshCollider : public Collider {
public:
    // Triangles as index triples into `vertices`, three ints per triangle.
    void SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles);
    const std::vector<Vector3>& Vertices() const { return vertices_; }
    const std::vector<int>& Triangles() const { return triangles_; }

    // Copies the mesh's vertices and triangles (all sub-meshes); a later
    // edit of the mesh needs another call. Null clears the shape.
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);
    const std::shared_ptr<Mesh>& SharedMesh() const { return mesh_; }

    bool Convex() const { return convex_; }
    void SetConvex(bool convex) {
        convex_ = convex;
        ++version_;
    }
    // Hull triangles of the convex form (empty when the points are flat).
    const std::vector<physics::Triangle>& HullTriangles() const;

    // Takes the MeshFilter's mesh when added to an object that has one.
    void Awake() override;
    physics::Shape WorldShape() const override;
    void Fields(FieldIo& io) override;

protected:
    void ShapeKey(std::vector<float>& key) const override { key.push_back(float(version_)); }

private:
    void BuildHullIfNeeded() const;
    std::shared_ptr<Mesh> mesh_;
    std::vector<Vector3> vertices_;
    std::vector<int> triangles_;
    bool convex_ = false;
    unsigned version_ = 0;  // bumped by every change of the shape
    mutable bool hullDirty_ = true;
    mutable bool hullFlat_ = false;
    mutable std::vector<Vector3> hullVerts_;
    mutable std::vector<physics::Triangle> hullTris_;
};

}  // namespace engine
