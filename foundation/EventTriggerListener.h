#pragma once
// The UI pointer and selection events of one object as plain subscriber
// lists that receive the object only. Each handler here replaces the event
// trigger's own: trigger entries of these kinds do not run. Main thread.
//
//   EventTriggerListener::Get(view)->onExit += [](engine::SceneObject* go) { ... };
#include "engine/core/SceneObject.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventTrigger.h"
#include "foundation/DelegateList.h"

class EventTriggerListener : public engine::EventTrigger {
public:
    using VoidDelegate = qorvi::DelegateList<engine::SceneObject*>;
    using PointerEventDataDelegate = qorvi::DelegateList<engine::PointerEventData&>;

    VoidDelegate onClick;
    VoidDelegate onDown;
    VoidDelegate onEnter;
    VoidDelegate onExit;
    VoidDelegate onUp;
    VoidDelegate onSelect;
    VoidDelegate onUpdateSelect;
    VoidDelegate OnDragPoint;

    // The object's listener, added when it has none.
    static EventTriggerListener* Get(engine::SceneObject* go);

    void OnPointerClick(engine::PointerEventData&) override { onClick(Owner()); }
    void OnPointerDown(engine::PointerEventData&) override { onDown(Owner()); }
    void OnPointerEnter(engine::PointerEventData&) override { onEnter(Owner()); }
    void OnPointerExit(engine::PointerEventData&) override { onExit(Owner()); }
    void OnPointerUp(engine::PointerEventData&) override { onUp(Owner()); }
    void OnSelect(engine::BaseEventData&) override { onSelect(Owner()); }
    void OnUpdateSelected(engine::BaseEventData&) override { onUpdateSelect(Owner()); }
    void OnDrag(engine::PointerEventData&) override { OnDragPoint(Owner()); }
};
