#pragma once
// What the event system hands to handlers: the base data of every event
// and the pointer data of pointer events (one record per pointer, kept
// from press to release).
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class EventSystem;
class Graphic;

struct RaycastResult {
    Handle<SceneObject> gameObject;
    Handle<Graphic> graphic;
    float distance = 0;
    int depth = 0;         // draw order inside its canvas (higher is drawn later, on top)
    int sortingOrder = 0;  // of its canvas
    bool overlay = true;   // on a screen-space overlay canvas
    Vector2 screenPosition;
    Vector3 worldPosition;
    bool isValid() const { return gameObject.Get() != nullptr; }
};

class BaseEventData {
public:
    explicit BaseEventData(EventSystem* system = nullptr) : eventSystem(system) {}
    virtual ~BaseEventData() = default;

    EventSystem* eventSystem;
    // A handler may mark the event as consumed; the system itself does not look.
    bool used = false;
    void Use() { used = true; }
    void Reset() { used = false; }
    SceneObject* selectedObject() const;
};

enum class InputButton { Left = 0, Right = 1, Middle = 2 };

class PointerEventData : public BaseEventData {
public:
    using BaseEventData::BaseEventData;

    int pointerId = -1;  // touch finger id, or -1 for the mouse
    Vector2 position;
    Vector2 delta;          // since the pointer's last event
    Vector2 pressPosition;  // where it went down
    Vector2 scrollDelta;
    InputButton button = InputButton::Left;
    int clickCount = 0;
    double clickTime = 0;  // unscaled time of the last press
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;

    Handle<SceneObject> pointerEnter;     // the object the pointer is over
    Handle<SceneObject> pointerPress;     // the object that took the press (down or click handler)
    Handle<SceneObject> rawPointerPress;  // the object hit at the press, handler or not
    Handle<SceneObject> lastPress;
    Handle<SceneObject> pointerDrag;      // the drag handler found at the press
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<Handle<SceneObject>> hovered;  // objects that got enter and not yet exit

    bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
    bool IsScrolling() const { return scrollDelta.x != 0 || scrollDelta.y != 0; }
};

}  // namespace engine
