#pragma once
// Pointer clicks on one scene object as plain actions: a throttled click
// (`onClick`, at most once per `safeTime` seconds of game time), an
// unthrottled one (`onClickAction`), one with the pointer data, and a
// single-click / double-click pair decided within `clickedInterval` seconds
// of real time, the single click reported by a frame timer (TimerUtil)
// flagged with the object's name when the window has passed. The pair runs
// only while `onDoubleClickAction` is set. Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventHandlers.h"
#include "foundation/Delegate.h"

namespace qorvi::Util {

class ClickListener : public engine::Component, public engine::IPointerClickHandler {
public:
    using EventHandler = qorvi::Delegate<void(engine::SceneObject*)>;
    using EventHandler2 = qorvi::Delegate<void(engine::SceneObject*, engine::PointerEventData&)>;

    qorvi::Action onClickAction;
    qorvi::Delegate<void(engine::SceneObject*)> onDoubleClickAction;
    qorvi::Delegate<void(engine::SceneObject*)> onOnceClickAction;
    // Kept for users; the listener never calls it.
    qorvi::Delegate<void(int)> onClickAction1;
    EventHandler onClick;
    EventHandler2 onClickCarryEventData;
    float safeTime = 0;
    float lastClickTime = 0;
    float clickedInterval = 0.5f;

    // The object's listener (added when missing), its throttle reset so the
    // next click passes. `go` must be present.
    static ClickListener* Get(engine::SceneObject* go, float safeTime);
    // A null onDoubleClick switches single/double-click detection off.
    void OnDoubleClick(qorvi::Delegate<void(engine::SceneObject*)> onDoubleClick,
                       qorvi::Delegate<void(engine::SceneObject*)> onClick);

    void OnPointerClick(engine::PointerEventData& eventData) override;

    float ClickCount() const { return _clickCount; }

private:
    float _lastClickedTime = 0;
    float _clickCount = 0;
    engine::Handle<engine::SceneObject> _lastClickObject;
};

}  // namespace qorvi::Util
