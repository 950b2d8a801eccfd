/*
 * Carries what a ray struck; the collider is a Handle, so callers test Get() for null before using
 * it.
 */
#pragma once
#include "engine/core/Handle.h"
#include "engine/math/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    int triangleIndex = -1;  // non-convex mesh colliders only
    Handle<Collider> collider;

    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

}  // namespace engine
