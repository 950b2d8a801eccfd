/*
 * Connects the contact callbacks of a scene object to action fields. Get attaches the listener and
 * records it in a static handle shared by the whole class; the trigger flag is reached through
 * that handle, while the callbacks use the listener's own fields. Get therefore has to run before
 * isTrigger is used.
 */
#include "foundation/ColliderListener.h"

#include <stdexcept>

#include "engine/physics/Collider.h"
#include "foundation/SceneObjectPanelExtend.h"

namespace qorvi::Util {

ColliderListener* ColliderListener::Get(engine::SceneObject* go) {
    if (!go) throw std::invalid_argument("ColliderListener::Get: no object");
    // Checked before the listener is added, so a rejected object is left unchanged and _listener
    // keeps its earlier value.
    if (!go->GetComponent<engine::Collider>())
        throw std::invalid_argument("请确保被碰撞的物体 " + go->Name() + " 上挂有碰撞器（Collider）组件");
    auto* listener = SceneObjectPanelExtend::GetOrAddComponent<ColliderListener>(go);
    _listener = listener;
    return listener;
}

engine::Collider* ColliderListener::LastCollider() {
    ColliderListener* last = _listener.Get();
    if (!last) throw std::logic_error("ColliderListener: the last listener got is gone");
    // Looked up afresh on each call, since the collider can be removed while the listener lives
    // on.
    auto* collider = last->GetComponent<engine::Collider>();
    if (!collider) throw std::logic_error("ColliderListener: " + last->Name() + " has no collider any more");
    return collider;
}

bool ColliderListener::isTrigger() const { return LastCollider()->isTrigger; }
void ColliderListener::isTrigger(bool value) { LastCollider()->isTrigger = value; }

void ColliderListener::OnCollisionEnter(const engine::Collision& c) { if (onCollisionEnter) onCollisionEnter(Owner(), c); }
void ColliderListener::OnCollisionStay(const engine::Collision& c) { if (onCollisionStay) onCollisionStay(Owner(), c); }
void ColliderListener::OnCollisionExit(const engine::Collision& c) { if (onCollisionExit) onCollisionExit(Owner(), c); }
void ColliderListener::OnTriggerEnter(engine::Collider* other) { if (onTriggerEnter) onTriggerEnter(Owner(), other); }
void ColliderListener::OnTriggerStay(engine::Collider* other) { if (onTriggerStay) onTriggerStay(Owner(), other); }
void ColliderListener::OnTriggerExit(engine::Collider* other) { if (onTriggerExit) onTriggerExit(Owner(), other); }
// The object passed in is dropped: the action receives the listener's own object, as with the
// particle trigger.
void ColliderListener::OnParticleCollision(engine::SceneObject*) { if (onParticleCollision) onParticleCollision(Owner()); }
void ColliderListener::OnParticleTrigger() { if (onParticleTrigger) onParticleTrigger(Owner()); }

}  // namespace qorvi::Util
