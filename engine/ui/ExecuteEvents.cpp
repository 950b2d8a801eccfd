/*
 * Holds the non-template parts of event sending: the selection lookup and the guard around handler
 * calls.
 */
#include "engine/ui/ExecuteEvents.h"

#include <exception>

#include "engine/app/Log.h"
#include "engine/ui/EventSystem.h"

namespace engine {

SceneObject* BaseEventData::selectedObject() const {
    return eventSystem ? eventSystem->currentSelectedGameObject() : nullptr;
}

namespace detail {
// Exceptions stop here, so one throwing handler doesn't keep ExecuteEvents::Execute from calling
// the object's remaining handlers.
void SafeHandle(Component* c, std::string_view what, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " on \"" + c->Name() + "\" failed: " + e.what());
    } catch (...) {
        Log::Error(std::string(what) + " on \"" + c->Name() + "\" failed");
    }
}
}  // namespace detail

}  // namespace engine
