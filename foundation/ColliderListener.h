#pragma once
// Forwards the physics contact events of one scene object to action
// fields: collisions with their collision data, triggers with the other
// collider, the two particle events with the listener's own object. An
// unset field ignores its event. Main thread only.
//
//   ColliderListener::Get(part)->onTriggerEnter = onHit;
//   ColliderListener::Get(part)->isTrigger(true);   // acts on `part`'s collider
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsListener.h"
#include "foundation/Delegate.h"
#include "foundation/Reflection.h"

namespace engine {
class Collider;
}

namespace qorvi::Util {

// The eight contact events, for callers that pick one.
enum class ColliderType : int {
    CollisionEnter = 0,
    ParticleCollision = 1,
    CollisionStay = 2,
    CollisionExit = 3,
    TriggerEnter = 4,
    TriggerExit = 5,
    TriggerStay = 6,
    ParticleTrigger = 7,
};
GS_ENUM(ColliderType, "com.qorvi.Util.ColliderType", CollisionEnter, ParticleCollision, CollisionStay, CollisionExit,
        TriggerEnter, TriggerExit, TriggerStay, ParticleTrigger)

class ColliderListener : public engine::Component, public engine::PhysicsListener {
public:
    using CollisionAction = qorvi::Delegate<void(engine::SceneObject*, const engine::Collision&)>;
    using TriggerAction = qorvi::Delegate<void(engine::SceneObject*, engine::Collider*)>;
    using ParticleAction = qorvi::Delegate<void(engine::SceneObject*)>;

    CollisionAction onCollisionEnter;
    CollisionAction onCollisionExit;
    CollisionAction onCollisionStay;
    ParticleAction onParticleCollision;
    TriggerAction onTriggerEnter;
    TriggerAction onTriggerExit;
    TriggerAction onTriggerStay;
    ParticleAction onParticleTrigger;

    // The listener of an object that carries a collider, added and enabled
    // when missing, and remembered as the last one got. An object without a
    // collider raises std::invalid_argument and gets no listener.
    static ColliderListener* Get(engine::SceneObject* go);

    // The trigger flag of the collider on the last got listener's object,
    // whichever listener is asked. Raises std::logic_error once that
    // listener (or its collider) is gone.
    bool isTrigger() const;
    void isTrigger(bool value);

    // The last listener Get returned; empty once it was destroyed.
    static engine::Handle<ColliderListener> LastListener() { return _listener; }

    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionStay(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void OnParticleCollision(engine::SceneObject* other) override;
    void OnParticleTrigger() override;

private:
    static engine::Collider* LastCollider();
    // Weak: a destroyed listener is never reached through it.
    static inline engine::Handle<ColliderListener> _listener;
};

}  // namespace qorvi::Util
