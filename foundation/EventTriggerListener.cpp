/*
 * Resolves the listener component of a live scene object, throwing for a null or dead one.
 */
#include "foundation/EventTriggerListener.h"

#include <stdexcept>

EventTriggerListener* EventTriggerListener::Get(engine::SceneObject* go) {
    if (!go || !go->IsAlive()) throw std::invalid_argument("EventTriggerListener::Get: no object");
    return go->GetOrAddComponent<EventTriggerListener>();
}
