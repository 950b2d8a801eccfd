#pragma once
// Behaviour attached to a SceneObject. Override the lifecycle hooks you need;
// the loop calls them in this order:
//   Awake        when added (or when its object first becomes active)
//   OnEnable     after Awake and whenever it becomes enabled and active
//   Start        once, before its first Update, on the frame after it was added
//   FixedUpdate  once per fixed step (Time::FixedDeltaTime(), 0.02 s)
//   Update       once per frame
//   (routines, Invoke timers)
//   LateUpdate   once per frame after all Updates
//   (end of frame: EndOfFrame waits, deferred destroys)
//   OnDisable    when disabled, deactivated or destroyed
//   OnDestroy    when destroyed (only if it was awoken)
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ComponentClass.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class SceneObject;
class Transform;
class FieldIo;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject* Owner() const { return owner_; }
    // Kept beside the owner: hot paths ask for it per car and per frame.
    Transform* GetTransform() const { return transform_; }
    // A component is named after its object.
    const std::string& Name() const override;
    void SetName(std::string name) override;
    const std::string& Tag() const;
    bool CompareTag(std::string_view tag) const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an active object and not destroyed.
    bool IsActiveAndEnabled() const;
    bool IsStarted() const { return started_; }

    // Registered type name ("" when the type was never registered).
    std::string_view TypeName() const;
    // Its exact type's class (id and overridden hooks), known once it is on an object.
    const ComponentClass& Class() const { return class_ ? *class_ : ComponentClass::OfInstance(*this); }

    // Shortcuts to the owner's components.
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    template <class T> std::vector<T*> GetComponents() const;

    // Field values for templates and Instantiate: list every field that a
    // copy should carry, e.g. `io("speed", speed_); io("target", target_);`.
    // The same list serves reading (from JSON) and writing.
    virtual void Fields(FieldIo& io);

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    // Sent by the drawing renderer (engine/gl) when a renderer of this object
    // comes into (or leaves) every camera's view; nothing sends them while
    // nothing draws.
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}

    // Routines owned by this component: stopped when it is destroyed or its
    // object is deactivated. Starting on an inactive object does nothing.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& routine);
    void StopAllRoutines();

    // Calls after `delay` seconds of game time; cancelled when this goes.
    void Invoke(std::function<void()> action, float delay, std::string name = {});
    // By the name of a method given to RegisterMethod.
    void Invoke(std::string_view method, float delay);
    void InvokeRepeating(std::function<void()> action, float delay, float repeatRate, std::string name = {});
    void InvokeRepeating(std::string_view method, float delay, float repeatRate);
    void CancelInvoke();
    void CancelInvoke(std::string_view name);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view name) const;
    void RegisterMethod(std::string name, std::function<void()> method);

protected:
    void DestroyNow() override;

private:
    friend class SceneObject;
    friend class Loop;
    friend class PrefabBuilder;
    void DoAwake();
    void DoEnable();
    void DoDisable();

    SceneObject* owner_ = nullptr;
    Transform* transform_ = nullptr;  // the owner's, set with owner_ and on ReplaceTransform
    bool enabled_ = true;
    bool awoken_ = false;
    bool onEnabled_ = false;  // OnEnable has run without a matching OnDisable
    bool started_ = false;
    bool startParked_ = false;  // in the loop's parked start list
    bool destroying_ = false;
    std::int64_t startFrame_ = 0;     // first frame whose Start phase may start it
    std::size_t registryIndex_ = 0;   // slot in the loop's component list
    std::size_t phaseIndex_[3] = {};  // slots in the loop's per-phase lists (fixed, update, late)
    std::uint32_t trackedIndex_[6] = {};  // slots in the loop's tracked lists (Loop::kMaxTracked)
    std::uint8_t trackedMask_ = 0;        // which tracked lists hold it
    const ComponentClass* class_ = nullptr;
    std::vector<std::pair<std::string, std::function<void()>>> methods_;
};

}  // namespace engine

#include "engine/core/SceneObject.h"
