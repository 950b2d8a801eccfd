#pragma once
// Implemented by components that want contact callbacks:
//
//   class Marker : public engine::Component, public engine::PhysicsListener {
//       void OnCollisionEnter(const engine::Collision& c) override;
//   };
//
// Delivered after each physics step to enabled components on the collider's
// object, and on its rigid body's object when that is another one.
#include "engine/physics/Collision.h"

namespace engine {

class Collider;
class SceneObject;

class PhysicsListener {
public:
    virtual ~PhysicsListener() = default;
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerStay(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    // A particle of the object `other`'s particle system hit this object.
    virtual void OnParticleCollision(SceneObject* /*other*/) {}
    // This object's particle system met its trigger condition.
    virtual void OnParticleTrigger() {}
};

}  // namespace engine
