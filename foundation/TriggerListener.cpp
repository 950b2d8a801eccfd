/*
 * Forwards pointer events to subscriber lists and uses one flag, set on press and cleared when a
 * drag begins, to tell clicks from scrolling.
 */
#include "foundation/TriggerListener.h"

#include <stdexcept>

namespace qorvi::Util {

TriggerListener* TriggerListener::Get(engine::SceneObject* go) {
    if (!go || !go->IsAlive()) throw std::invalid_argument("TriggerListener::Get: no object");
    return go->GetOrAddComponent<TriggerListener>();
}

void TriggerListener::OnPointerDown(engine::PointerEventData& e) {
    _checkScrollClick = true;
    onPointerDown(Owner(), e);
}

void TriggerListener::OnBeginDrag(engine::PointerEventData& e) {
    _checkScrollClick = false;
    onBeginDrag(Owner(), e);
}

void TriggerListener::OnPointerUp(engine::PointerEventData& e) {
    // Scroll-click subscribers run before the release ones. The flag is left set so that
    // OnPointerClick can still test it.
    if (_checkScrollClick) onScrollClick(Owner(), e);
    onPointerUp(Owner(), e);
}

void TriggerListener::OnPointerClick(engine::PointerEventData& e) {
    if (_checkScrollClick) onClick(Owner(), e);
}

}  // namespace qorvi::Util
