#pragma once
// Turns one scene object's lifecycle callbacks into action fields, so code
// without a component of its own can react to the object's frames and its
// destruction, and run one delayed or repeated action on the object's clock.
// Each field is a chain: assign to replace, += to append (ActionChain.h).
// On destruction onDestroy runs, then every field is cleared and scheduled
// calls are cancelled. Main thread only.
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "foundation/ActionChain.h"

namespace qorvi::Util {

class LifecycleEventListener : public engine::Component {
public:
    // The object's listener, added when it has none. `go` must be present.
    static LifecycleEventListener* Get(engine::SceneObject* go);

    qorvi::ActionChain onCreate;
    qorvi::ActionChain onStart;
    qorvi::ActionChain onEnable;
    qorvi::ActionChain onUpdate;
    qorvi::ActionChain onPhysicsStep;
    qorvi::ActionChain onAfterUpdate;
    qorvi::ActionChain onHidden;
    qorvi::ActionChain onShown;
    qorvi::ActionChain onDisable;
    qorvi::ActionChain onDestroy;
    qorvi::ActionChain _onInvoke;

    // Stores the action and schedules one InvokeHandle after `time` seconds
    // of game time. Calls scheduled earlier stay scheduled and run whatever
    // action is stored when they fire; CancelInvoke first for a single one.
    void Invoke(qorvi::Action methodAction, float time);
    void InvokeRepeating(qorvi::Action methodAction, float time, float repeatRate);
    void CancelInvoke();
    void InvokeHandle();
    // The by-name form is refused: raises std::logic_error
    // "请使用Invoke(Action methodAction, float time)".
    [[noreturn]] void Invoke(std::string_view methodName, float time);

protected:
    void Awake() override { onCreate(); }
    void Start() override { onStart(); }
    void OnEnable() override { onEnable(); }
    void Update() override { onUpdate(); }
    void FixedUpdate() override { onPhysicsStep(); }
    void LateUpdate() override { onAfterUpdate(); }
    void OnBecameInvisible() override { onHidden(); }
    void OnBecameVisible() override { onShown(); }
    void OnDisable() override { onDisable(); }
    void OnDestroy() override;

private:
    void ClearAll();
};

}  // namespace qorvi::Util
