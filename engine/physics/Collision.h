#pragma once
// What a contact callback is told about the other side.
#include <vector>

#include "engine/core/Handle.h"
#include "engine/math/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;
class Transform;

struct ContactPoint {
    Vector3 point;
    Vector3 normal;  // points from the other collider towards this one
    float separation = 0;  // negative while they overlap
    Handle<Collider> thisCollider;
    Handle<Collider> otherCollider;
};

struct Collision {
    Handle<Collider> collider;     // the other collider
    Handle<Rigidbody> rigidbody;   // its body, empty for a static collider
    Handle<SceneObject> gameObject;  // the other body's object, or the collider's without a body
    Vector3 relativeVelocity;      // this body's velocity minus the other's
    Vector3 impulse;               // total impulse applied this step
    std::vector<ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    Transform* transform() const;
};

}  // namespace engine
