/*
 * Turns touches and the mouse into UI events. Process first notifies the selected object, then
 * passes pointer changes to ProcessPointer, which finds the graphic under the pointer and hands
 * the pointer's record to Press, Move, Drag or Release. That record carries the state between
 * those steps: the pressed object, the drag handler, the hover list and the click count. Selection
 * is separate state, shared by all pointers and cleared by a press elsewhere. Enabled systems form
 * a list whose last entry is current().
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/app/Log.h"
#include "engine/core/FieldIo.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

namespace {
// Holds raw pointers in the order of enabling, so OnDisable has to take a system out again.
std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> list;
    return list;
}

bool Same(const Handle<SceneObject>& h, const SceneObject* o) { return h.Get() == o; }

// Walks the tree with parents before children, numbering graphics in draw order. `depth` is a
// reference, so the count runs on across the whole root canvas; `sortingOrder` is a copy, so a
// nested canvas changes it for its own subtree alone.
void Collect(SceneObject* o, Camera* cam, Vector2 screen, int sortingOrder, bool overlay, int& depth,
             std::vector<RaycastResult>& out) {
    if (!o->ActiveInHierarchy()) return;
    if (auto* nested = o->GetComponent<Canvas>(); nested && nested->Enabled() && !nested->isRootCanvas())
        sortingOrder = nested->EffectiveSortingOrder();
    for (auto* g : o->GetComponents<Graphic>()) {
        // Counted before the filters: a disabled or missed graphic still uses up a number, so the
        // depth of the others does not depend on where the pointer is.
        const int d = depth++;
        if (!g->IsActiveAndEnabled() || !g->raycastTarget) continue;
        if (!g->Raycast(screen, cam)) continue;
        // Tested last because it walks up the ancestors, which is then done just for graphics that
        // were hit.
        if (!CanvasGroup::AllowsRaycasts(o)) continue;
        RaycastResult r;
        r.gameObject = o;
        r.graphic = g;
        r.depth = d;
        r.sortingOrder = sortingOrder;
        r.overlay = overlay;
        r.screenPosition = screen;
        // If the point cannot be projected onto the rectangle, the hit still counts, with distance
        // 0. Overlay hits have no camera and keep distance 0 too.
        if (auto* rt = g->rectTransform()) {
            Vector3 world;
            if (RectTransformUtility::ScreenPointToWorldPointInRectangle(*rt, screen, cam, world)) {
                r.worldPosition = world;
                if (cam) r.distance = Vector3::Distance(cam->GetTransform()->Position(), world);
            }
        }
        out.push_back(r);
    }
    for (int i = 0; i < o->ChildCount(); ++i) Collect(o->Child(i), cam, screen, sortingOrder, overlay, depth, out);
}
}  // namespace

EventSystem* EventSystem::current() { return Systems().empty() ? nullptr : Systems().back(); }

void EventSystem::OnEnable() {
    auto& s = Systems();
    // Removing first keeps the list free of duplicates and moves a system enabled again to the
    // end, making it current.
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    s.push_back(this);
}

void EventSystem::OnDisable() {
    auto& s = Systems();
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // Drops presses, drags and hovers in progress without sending up, end-drag or exit events.
    pointers_.clear();
}

void EventSystem::Update() { Process(); }

void EventSystem::SetSelectedGameObject(SceneObject* object) {
    BaseEventData data(this);
    SetSelectedGameObject(object, data);
}

void EventSystem::SetSelectedGameObject(SceneObject* object, BaseEventData& data) {
    // Select and deselect handlers run inside this method. A handler that changes the selection
    // would nest a second change within the first, so that call is logged and ignored.
    if (selecting_) {
        Log::Error("SetSelectedGameObject: called while already selecting");
        return;
    }
    if (Same(selected_, object)) return;
    selecting_ = true;
    // The old object is still the selected one while its deselect handler runs; the new one
    // already is when its select handler runs.
    ExecuteEvents::Execute(selected_.Get(), data, ExecuteEvents::deselectHandler);
    selected_ = object;
    ExecuteEvents::Execute(object, data, ExecuteEvents::selectHandler);
    selecting_ = false;
}

void EventSystem::RaycastAll(Vector2 screen, std::vector<RaycastResult>& results) const {
    results.clear();
    // Hit tests read canvas placement, so it is brought up to date with the current screen first.
    Canvas::ForceUpdateCanvases();
    for (Canvas* c : Canvas::RootCanvases()) {
        Camera* cam = RectTransformUtility::EventCamera(c);
        int depth = 0;
        Collect(c->Owner(), cam, screen, c->sortingOrder, cam == nullptr, depth, results);
    }
    // Front to back: overlay before camera canvases, then higher sorting order, then later drawn,
    // then nearer. Among overlay hits, order 5 with depth 0 beats order 0 with depth 9. Depth
    // restarts at 0 for each root canvas, and full ties keep scene order because the sort is
    // stable.
    std::stable_sort(results.begin(), results.end(), [](const RaycastResult& a, const RaycastResult& b) {
        if (a.overlay != b.overlay) return a.overlay;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.distance < b.distance;
    });
}

RaycastResult EventSystem::RaycastFirst(Vector2 screen) const {
    std::vector<RaycastResult> all;
    RaycastAll(screen, all);
    return all.empty() ? RaycastResult{} : all.front();
}

bool EventSystem::IsPointerOverGameObjectAt(Vector2 screen) const { return RaycastFirst(screen).isValid(); }

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    if (pointerId == kMousePointerId && !Input::mouseAsTouch()) {
        const Vector3 m = Input::mousePosition();
        return IsPointerOverGameObjectAt({m.x, m.y});
    }
    // While the mouse acts as a touch, a question about the mouse is answered for finger 0.
    const int id = pointerId == kMousePointerId ? 0 : pointerId;
    for (const Touch& t : Input::touches())
        if (t.fingerId == id) return IsPointerOverGameObjectAt(t.position);
    // No current touch has this finger id, so the answer comes from the hover kept in the record,
    // if there is one.
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.pointerEnter.Get() != nullptr;
}

const PointerEventData* EventSystem::GetPointerData(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second;
}

PointerEventData& EventSystem::Data(int id) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) {
        it = pointers_.emplace(id, PointerEventData(this)).first;
        it->second.pointerId = id;
    }
    return it->second;
}

void EventSystem::Raycast(PointerEventData& data) { data.pointerCurrentRaycast = RaycastFirst(data.position); }

void EventSystem::ProcessPointer(int pointerId, Vector2 position, PointerPhase phase) {
    // Must be read before Data(), which creates a missing record. A new record has no earlier
    // position to take a delta from.
    const bool known = pointers_.count(pointerId) > 0;
    PointerEventData& data = Data(pointerId);
    data.Reset();
    // A press starts with no movement, since a finger may land far from where it was last lifted.
    data.delta = known && phase != PointerPhase::Down ? position - data.position : Vector2::Zero();
    data.position = position;
    data.button = InputButton::Left;
    data.scrollDelta = Vector2::Zero();
    // With the hit cleared, Release still sends pointer up and end drag but finds nothing to click
    // or to drop on.
    if (phase == PointerPhase::Cancel)
        data.pointerCurrentRaycast = RaycastResult{};
    else
        Raycast(data);
    // A lifted finger hovers over nothing, so Release ends its hover; the mouse stays where it is
    // and keeps hovering.
    const bool touch = pointerId != kMousePointerId;
    switch (phase) {
        case PointerPhase::Down:
            Press(data);
            Move(data);
            Drag(data);
            break;
        case PointerPhase::Move:
            Move(data);
            Drag(data);
            break;
        case PointerPhase::Up:
        case PointerPhase::Cancel:
            // The record stays (without press or hover) so a quick second tap counts two clicks.
            Release(data, touch);
            break;
    }
}

void EventSystem::ProcessScroll(Vector2 position, Vector2 delta) {
    PointerEventData& data = Data(kMousePointerId);
    data.Reset();
    data.delta = position - data.position;
    data.position = position;
    data.scrollDelta = delta;
    Raycast(data);
    Move(data);
    // A zero scroll still updates position and hover but sends no scroll event.
    if (delta.x == 0 && delta.y == 0) return;
    SceneObject* handler = ExecuteEvents::GetEventHandler<IScrollHandler>(data.pointerCurrentRaycast.gameObject.Get());
    ExecuteEvents::ExecuteHierarchy(handler, data, ExecuteEvents::scrollHandler);
}

void EventSystem::Press(PointerEventData& data) {
    SceneObject* over = data.pointerCurrentRaycast.gameObject.Get();
    data.eligibleForClick = true;
    data.delta = Vector2::Zero();
    data.dragging = false;
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    // Comes before the down handler, so a selection made by that handler is not cleared again.
    DeselectIfSelectionChanged(over, data);
    if (!Same(data.pointerEnter, over)) HandlePointerExitAndEnter(data, over);

    SceneObject* pressed = ExecuteEvents::ExecuteHierarchy(over, data, ExecuteEvents::pointerDownHandler);
    // Without a down handler, the object that would receive the click takes the press, so that
    // Release can match it.
    if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    const double now = Time::UnscaledTime();
    // Counts presses in quick succession on one object, timed from press to press. With
    // multiClickSeconds at 0.3, presses at 1.0, 1.2 and 1.6 count 1, 2 and 1. lastPress is set by
    // Release, so the earlier press must have ended.
    if (pressed && Same(data.lastPress, pressed)) {
        data.clickCount = now - data.clickTime < multiClickSeconds ? data.clickCount + 1 : 1;
    } else {
        data.clickCount = 1;
    }
    data.clickTime = now;
    data.pointerPress = pressed;
    data.rawPointerPress = over;
    data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
    // Sent at the press, before any movement. As useDragThreshold was set above, this handler can
    // turn it off for the coming drag.
    if (SceneObject* d = data.pointerDrag.Get()) ExecuteEvents::Execute(d, data, ExecuteEvents::initializePotentialDrag);
}

void EventSystem::Release(PointerEventData& data, bool exitAfter) {
    // Handlers may destroy what they were sent to (a close button its panel):
    // hold handles across them, never raw pointers.
    const Handle<SceneObject> overHandle(data.pointerCurrentRaycast.gameObject.Get());
    ExecuteEvents::Execute(data.pointerPress.Get(), data, ExecuteEvents::pointerUpHandler);
    // Looked up after the up handler has run, since that handler may have destroyed or changed
    // what lies under the pointer.
    SceneObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(overHandle.Get());
    const Handle<SceneObject> press(data.pointerPress.Get());
    // A click needs press and release to lead to the same object. Both may hit different children
    // of it, as the click handler is searched for from the hit object. An object that took the
    // press as a down handler but is not the click handler found here gets no click.
    if (press && press.Get() == clickHandler && data.eligibleForClick) {
        ExecuteEvents::Execute(press.Get(), data, ExecuteEvents::pointerClickHandler);
    } else if (data.pointerDrag.Get() && data.dragging) {
        ExecuteEvents::ExecuteHierarchy(overHandle.Get(), data, ExecuteEvents::dropHandler);
    }
    SceneObject* over = overHandle.Get();
    data.eligibleForClick = false;
    // Kept for the click count of the next press.
    if (press) data.lastPress = press;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
    // The drop target hears of the drop before the dragged object hears that the drag has ended.
    if (SceneObject* d = data.pointerDrag.Get(); d && data.dragging)
        ExecuteEvents::Execute(d, data, ExecuteEvents::endDragHandler);
    data.dragging = false;
    data.pointerDrag = nullptr;
    if (exitAfter) {
        HandlePointerExitAndEnter(data, nullptr);
    } else if (!Same(data.pointerEnter, over)) {
        HandlePointerExitAndEnter(data, over);
    }
}

void EventSystem::Move(PointerEventData& data) {
    HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.gameObject.Get());
}

void EventSystem::Drag(PointerEventData& data) {
    SceneObject* drag = data.pointerDrag.Get();
    if (!data.IsPointerMoving() || !drag) return;
    if (!data.dragging) {
        const Vector2 d = data.pressPosition - data.position;
        const float t = static_cast<float>(pixelDragThreshold);
        // Compares squares to avoid a root. With a threshold of 10, a move of (6, 8) gives 100 and
        // starts the drag, while (6, 7) gives 85 and does not. The distance is from the press
        // position, so slow movement adds up.
        if (!data.useDragThreshold || d.x * d.x + d.y * d.y >= t * t) {
            ExecuteEvents::Execute(drag, data, ExecuteEvents::beginDragHandler);
            data.dragging = true;
        }
    }
    if (!data.dragging) return;
    // The drag takes over from a different pressed object, which gets its pointer up now and loses
    // the click. An object that is both pressed and dragged keeps its press and may still be
    // clicked on release.
    if (SceneObject* press = data.pointerPress.Get(); press && press != data.pointerDrag.Get()) {
        ExecuteEvents::Execute(press, data, ExecuteEvents::pointerUpHandler);
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
    }
    // Read again from the handle because the handlers above may have destroyed the object or
    // changed the record.
    if (SceneObject* d = data.pointerDrag.Get()) ExecuteEvents::Execute(d, data, ExecuteEvents::dragHandler);
}

void EventSystem::HandlePointerExitAndEnter(PointerEventData& data, SceneObject* newEnter) {
    SceneObject* oldEnter = data.pointerEnter.Get();
    // With one end missing there is no shared ancestor to find, so the whole hover list gets
    // exits. This also covers an old object that was destroyed while hovered: its surviving
    // ancestors are still in the list.
    if (!newEnter || !oldEnter) {
        // Iterates over a copy, so a handler that changes the record's list cannot invalidate the
        // loop.
        auto hovered = data.hovered;
        for (auto& h : hovered) ExecuteEvents::Execute(h.Get(), data, ExecuteEvents::pointerExitHandler);
        data.hovered.clear();
        if (!newEnter) {
            data.pointerEnter = nullptr;
            return;
        }
    }
    if (oldEnter == newEnter) return;
    // Objects above both keep their hover.
    SceneObject* common = nullptr;
    // Finds the nearest shared ancestor. Moving from Panel/A/Icon to Panel/B makes it Panel: Icon
    // and A get exits, B gets an enter, and Panel gets neither.
    for (SceneObject* a = oldEnter; a && !common; a = a->Parent())
        for (SceneObject* b = newEnter; b; b = b->Parent())
            if (a == b) {
                common = a;
                break;
            }
    for (SceneObject* t = oldEnter; t && t != common; t = t->Parent()) {
        ExecuteEvents::Execute(t, data, ExecuteEvents::pointerExitHandler);
        // Also drops handles whose objects are gone, which keeps the list from collecting dead
        // entries.
        std::erase_if(data.hovered, [t](const Handle<SceneObject>& h) { return h.Get() == t || !h.Get(); });
    }
    data.pointerEnter = newEnter;
    for (SceneObject* t = newEnter; t && t != common; t = t->Parent()) {
        ExecuteEvents::Execute(t, data, ExecuteEvents::pointerEnterHandler);
        data.hovered.emplace_back(t);
    }
}

// A press on a part of the selected object leads to that same object and keeps the selection; a
// press on something else, or on nothing, clears it. Nothing new is selected here.
void EventSystem::DeselectIfSelectionChanged(SceneObject* over, BaseEventData& data) {
    SceneObject* selectable = ExecuteEvents::GetEventHandler<ISelectHandler>(over);
    if (!Same(selected_, selectable)) SetSelectedGameObject(nullptr, data);
}

void EventSystem::SendUpdateSelected() {
    if (SceneObject* s = selected_.Get()) {
        BaseEventData data(this);
        ExecuteEvents::Execute(s, data, ExecuteEvents::updateSelectedHandler);
    }
}

void EventSystem::Process() {
    // Runs ahead of the readInput check, so the selected object is notified even when input is not
    // read.
    SendUpdateSelected();
    if (!readInput) return;
    for (const Touch& t : Input::touches()) {
        switch (t.phase) {
            case TouchPhase::Began:
                ProcessPointer(t.fingerId, t.position, PointerPhase::Down);
                break;
            case TouchPhase::Moved:
                ProcessPointer(t.fingerId, t.position, PointerPhase::Move);
                break;
            case TouchPhase::Stationary:
                break;
            case TouchPhase::Ended:
                // An up event alone moves no drag. If the touch ended away from its last known
                // position, a move is sent first so that drag and hover reach the final point
                // before the release.
                if (auto* d = GetPointerData(t.fingerId); d && d->position != t.position)
                    ProcessPointer(t.fingerId, t.position, PointerPhase::Move);
                ProcessPointer(t.fingerId, t.position, PointerPhase::Up);
                break;
            case TouchPhase::Canceled:
                ProcessPointer(t.fingerId, t.position, PointerPhase::Cancel);
                break;
        }
    }
    // When the mouse acts as a touch, it is left to the touch loop above; going on would handle it
    // twice.
    if (!processMouse || Input::mouseAsTouch()) return;
    const Vector3 m3 = Input::mousePosition();
    const Vector2 m{m3.x, m3.y};
    const bool down = Input::GetMouseButtonDown(0), up = Input::GetMouseButtonUp(0);
    const Vector2 wheel = Input::mouseScrollDelta();
    // Until the mouse moves, is clicked or scrolls, it sends nothing, so an unused mouse does not
    // hover over whatever lies at its resting position. Once seen, it stays seen.
    if (!mouseSeen_ && (m != lastMouse_ || down || up || wheel != Vector2::Zero())) mouseSeen_ = true;
    lastMouse_ = m;
    if (!mouseSeen_) return;
    if (down) ProcessPointer(kMousePointerId, m, PointerPhase::Down);
    else if (up) ProcessPointer(kMousePointerId, m, PointerPhase::Up);
    else ProcessPointer(kMousePointerId, m, PointerPhase::Move);
    // Follows the pointer step, which has already stored this position, so the scroll event
    // normally carries a zero delta.
    if (wheel != Vector2::Zero()) ProcessScroll(m, wheel);
}

void EventSystem::Fields(FieldIo& io) {
    io("pixelDragThreshold", pixelDragThreshold);
    io("multiClickSeconds", multiClickSeconds);
    io("readInput", readInput);
    io("processMouse", processMouse);
}

}  // namespace engine
