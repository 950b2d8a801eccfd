#pragma once
// The engine's stock shapes: an object with a mesh, a renderer and the
// matching collider (cube: box; sphere: sphere; capsule and cylinder:
// capsule; plane and quad: mesh). Sizes are the engine's: unit cube,
// sphere of diameter 1, capsule and cylinder 2 high and 1 across, plane
// 10 x 10 facing up, quad 1 x 1 facing -Z.
#include <memory>
#include <string_view>

namespace engine {

class Mesh;
class SceneObject;
class Transform;

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

// Named "Sphere", "Capsule", "Cylinder", "Cube", "Plane" or "Quad".
SceneObject* CreatePrimitive(PrimitiveType type, Transform* parent = nullptr);
// The shared mesh of a stock shape (front faces clockwise, normals and uvs set).
std::shared_ptr<Mesh> PrimitiveMesh(PrimitiveType type);
std::string_view PrimitiveName(PrimitiveType type);

}  // namespace engine
