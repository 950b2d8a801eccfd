/*
 * Moves a component through its life on its object, and passes routines and timers to the current
 * Loop. DoAwake, DoEnable and DoDisable set the state flag first and then run the overridable hook
 * through SafeCall. The loop holds routines and timers under their owner, which lets DestroyNow
 * stop them all by passing this component.
 */
#include "engine/core/Component.h"

#include <algorithm>

#include "engine/app/Log.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/FieldIo.h"
#include "engine/core/Loop.h"
#include "engine/core/SafeCall.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {
// Name and Tag return references, so the ownerless case needs a string that outlives the call.
const std::string kEmpty;
}

Component::~Component() = default;

const std::string& Component::Name() const { return owner_ ? owner_->Name() : kEmpty; }
void Component::SetName(std::string name) {
    if (owner_) owner_->SetName(std::move(name));
}
const std::string& Component::Tag() const { return owner_ ? owner_->Tag() : kEmpty; }
bool Component::CompareTag(std::string_view tag) const { return owner_ && owner_->CompareTag(tag); }
std::string_view Component::TypeName() const { return ComponentTypes::NameOf(*this); }

void Component::Fields(FieldIo&) {}

// Goes by onEnabled_, not enabled_: a component switched on under an inactive object has enabled_
// set although OnEnable has yet to run.
bool Component::IsActiveAndEnabled() const { return onEnabled_ && !destroying_; }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // On an inactive object only the flag changes and no hook runs.
    if (!owner_ || destroying_ || !owner_->ActiveInHierarchy()) return;
    Loop::Guard guard(Loop::Current());
    if (enabled) {
        if (!awoken_) DoAwake();
        // Awake may itself have disabled, enabled or destroyed this component, so the state is
        // read again.
        if (enabled_ && !onEnabled_ && IsAlive()) DoEnable();
    } else if (onEnabled_) {
        DoDisable();
    }
}

void Component::DoAwake() {
    awoken_ = true;
    SafeCall(this, "Awake", [&] { Awake(); });
}
void Component::DoEnable() {
    onEnabled_ = true;
    if (startParked_)
        if (Loop* loop = Loop::CurrentOrNull()) loop->startWoken_ = true;
    SafeCall(this, "OnEnable", [&] { OnEnable(); });
}
void Component::DoDisable() {
    onEnabled_ = false;
    SafeCall(this, "OnDisable", [&] { OnDisable(); });
}

void Component::DestroyNow() {
    if (!IsAlive() || destroying_) return;
    // A Transform goes only together with its object, whose destroying_ flag is then already set.
    if (owner_ && this == owner_->transform_ && !owner_->destroying_) {
        Log::Error("cannot destroy the Transform of \"" + owner_->Name() + "\"; destroy the object instead");
        return;
    }
    Loop* loop = Loop::CurrentOrNull();
    if (onEnabled_) DoDisable();
    if (awoken_) SafeCall(this, "OnDestroy", [&] { OnDestroy(); });
    // Set after the hooks, so OnDisable and OnDestroy can still use the component; routines and
    // timers they start are stopped just below.
    destroying_ = true;
    SceneObject::StructureChanged();
    if (loop) {
        loop->StopRoutinesOf(this);
        Timers::StopAll(this);
        loop->Unregister(this);
    }
    MarkDead();
    // When the owner is itself being destroyed, its list is left alone. Otherwise ownership moves
    // to the loop; with no loop, mine deletes this component as the block ends, so no member may
    // be used after that.
    if (owner_ && !owner_->destroying_) {
        auto& list = owner_->components_;
        auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
        if (it != list.end()) {
            std::unique_ptr<Object> mine = std::move(*it);
            list.erase(it);
            if (loop) loop->Bury(std::move(mine));
        }
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // enabled_ is not tested: a disabled component on an active object can still start routines.
    if (!owner_ || destroying_ || !IsAlive() || !owner_->ActiveInHierarchy()) {
        Log::Warning("routine not started: \"" + Name() + "\" is inactive");
        return {};
    }
    return Loop::Current().StartRoutine(std::move(routine), this);
}

void Component::StopRoutine(RoutineHandle& routine) { routine.Stop(); }

void Component::StopAllRoutines() {
    if (Loop* loop = Loop::CurrentOrNull()) loop->StopRoutinesOf(this);
}

void Component::Invoke(std::function<void()> action, float delay, std::string name) {
    if (!action || !IsAlive()) return;
    Loop::Current().AddTimer(delay, 0, std::move(action), TimeKind::Game, this, std::move(name));
}

// A repeat rate of 0 stands for a single call, as in the Invoke that takes a function.
void Component::Invoke(std::string_view method, float delay) { InvokeRepeating(method, delay, 0); }

void Component::InvokeRepeating(std::function<void()> action, float delay, float repeatRate, std::string name) {
    if (!action || !IsAlive()) return;
    Loop::Current().AddTimer(delay, repeatRate, std::move(action), TimeKind::Game, this, std::move(name));
}

void Component::InvokeRepeating(std::string_view method, float delay, float repeatRate) {
    for (auto& [name, fn] : methods_)
        if (name == method) {
            // The timer gets a copy of the function, so registering the name again does not change
            // calls already pending. The name goes along so that CancelInvoke and IsInvoking can
            // find them.
            InvokeRepeating(fn, delay, repeatRate, name);
            return;
        }
    Log::Warning("invoke: \"" + Name() + "\" has no method \"" + std::string(method) + "\"");
}

void Component::CancelInvoke() { Timers::StopAll(this); }

void Component::CancelInvoke(std::string_view name) {
    Loop* loop = Loop::CurrentOrNull();
    if (!loop) return;
    // Timers are only marked here and stay in the list, which is why IsInvoking skips cancelled
    // ones.
    for (auto& t : loop->timers_)
        if (t.hasOwner && t.owner.Get() == this && t.name == name) t.cancelled = true;
}

bool Component::IsInvoking() const {
    Loop* loop = Loop::CurrentOrNull();
    if (!loop) return false;
    for (auto& t : loop->timers_)
        if (!t.cancelled && t.hasOwner && t.owner.Get() == this) return true;
    return false;
}

bool Component::IsInvoking(std::string_view name) const {
    Loop* loop = Loop::CurrentOrNull();
    if (!loop) return false;
    for (auto& t : loop->timers_)
        if (!t.cancelled && t.hasOwner && t.owner.Get() == this && t.name == name) return true;
    return false;
}

void Component::RegisterMethod(std::string name, std::function<void()> method) {
    // Replacing an existing entry keeps names unique, so InvokeRepeating can stop at the first
    // match.
    for (auto& m : methods_)
        if (m.first == name) {
            m.second = std::move(method);
            return;
        }
    methods_.emplace_back(std::move(name), std::move(method));
}

}  // namespace engine
