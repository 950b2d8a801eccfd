#pragma once
// The UI pointer, drag and selection events of one object as subscriber
// lists that receive the object and the event data, plus clicks that count
// only when no drag began since the last press (for items inside scroll
// views). Each handler here replaces the event trigger's own: trigger
// entries of these kinds do not run. Main thread.
#include "engine/core/SceneObject.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventTrigger.h"
#include "foundation/DelegateList.h"

namespace qorvi::Util {

class TriggerListener : public engine::EventTrigger {
public:
    using EventHandler = qorvi::DelegateList<engine::SceneObject*, engine::PointerEventData&>;
    using VoidDelegate = qorvi::DelegateList<engine::SceneObject*, engine::BaseEventData&>;

    EventHandler onBeginDrag;
    // Click with no drag begun since the last press.
    EventHandler onClick;
    EventHandler onDrag;
    EventHandler onEndDrag;
    EventHandler onEnter;
    EventHandler onExit;
    EventHandler onPointerDown;
    EventHandler onPointerUp;
    // Release with no drag begun since the last press.
    EventHandler onScrollClick;
    VoidDelegate onSelect;
    VoidDelegate onUpdateSelect;

    // The object's listener, added when it has none.
    static TriggerListener* Get(engine::SceneObject* go);

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override { onDrag(Owner(), e); }
    void OnEndDrag(engine::PointerEventData& e) override { onEndDrag(Owner(), e); }
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerClick(engine::PointerEventData& e) override;
    void OnPointerEnter(engine::PointerEventData& e) override { onEnter(Owner(), e); }
    void OnPointerExit(engine::PointerEventData& e) override { onExit(Owner(), e); }
    void OnSelect(engine::BaseEventData& e) override { onSelect(Owner(), e); }
    void OnUpdateSelected(engine::BaseEventData& e) override { onUpdateSelect(Owner(), e); }

    bool CheckScrollClick() const { return _checkScrollClick; }

private:
    // Set on press, cleared when a drag begins; a click or release leaves it.
    bool _checkScrollClick = false;
};

}  // namespace qorvi::Util
