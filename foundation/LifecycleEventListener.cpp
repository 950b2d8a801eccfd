/*
 * Schedules and cancels the listener's one stored action and tears the listener down. Both
 * scheduling methods fill the shared slot _onInvoke and have the engine call InvokeHandle, which
 * runs whatever the slot holds at that moment. OnDestroy runs the destroy chain, then ClearAll, on
 * the normal and the throwing path alike.
 */
#include "foundation/LifecycleEventListener.h"

#include <stdexcept>

namespace qorvi::Util {

namespace {
// Scheduling and cancelling must pass this same name, or CancelInvoke and ClearAll would not reach
// the pending calls.
constexpr const char* kInvokeHandle = "InvokeHandle";
}

LifecycleEventListener* LifecycleEventListener::Get(engine::SceneObject* go) {
    if (!go) throw std::invalid_argument("LifecycleEventListener::Get: no object");
    return go->GetOrAddComponent<LifecycleEventListener>();
}

void LifecycleEventListener::Invoke(qorvi::Action methodAction, float time) {
    _onInvoke = std::move(methodAction);
    engine::Component::Invoke([this] { InvokeHandle(); }, time, kInvokeHandle);
}

void LifecycleEventListener::InvokeRepeating(qorvi::Action methodAction, float time, float repeatRate) {
    _onInvoke = std::move(methodAction);
    engine::Component::InvokeRepeating([this] { InvokeHandle(); }, time, repeatRate, kInvokeHandle);
}

void LifecycleEventListener::CancelInvoke() {
    _onInvoke = nullptr;
    engine::Component::CancelInvoke(kInvokeHandle);
}

void LifecycleEventListener::InvokeHandle() { _onInvoke(); }

void LifecycleEventListener::Invoke(std::string_view, float) {
    throw std::logic_error("请使用Invoke(Action methodAction, float time)");
}

void LifecycleEventListener::ClearAll() {
    // Includes onDestroy itself, so ClearAll must come after that chain has run.
    for (auto* field : {&onCreate, &onStart, &onEnable, &onUpdate, &onPhysicsStep, &onAfterUpdate, &onHidden,
                        &onShown, &onDisable, &onDestroy, &_onInvoke})
        *field = nullptr;
    engine::Component::CancelInvoke(kInvokeHandle);
}

void LifecycleEventListener::OnDestroy() {
    try {
        onDestroy();
    } catch (...) {
        ClearAll();  // a failing destroy action must not leave anything scheduled
        throw;
    }
    ClearAll();
}

}  // namespace qorvi::Util
