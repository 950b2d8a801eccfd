#pragma once
// Routes pointers to UI objects. Each frame (its Update) it reads
// engine::Input's touches and the mouse, hit-tests them against the
// graphics of every canvas (topmost first: higher canvas sorting order,
// then later in drawing order; graphics with raycastTarget off and
// subtrees under a CanvasGroup that does not block raycasts are passed
// through), and delivers enter, exit, down, up, click, begin-drag (once
// the pointer has moved pixelDragThreshold from where it went down),
// drag, end-drag, drop and scroll to the handler interfaces of the objects
// hit, and update-selected to the selected object. ProcessPointer feeds a
// pointer directly (tests, other input sources).
//
// engine::Input must be attached to the loop (Input::Attach) for touches
// to change from frame to frame; the app does that once.
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/EventData.h"

namespace engine {

class SceneObject;

enum class PointerPhase { Down, Move, Up, Cancel };

class EventSystem : public Component {
public:
    static constexpr int kMousePointerId = -1;

    // The most recently enabled event system (nullptr when none).
    static EventSystem* current();

    int pixelDragThreshold = 10;
    // Presses on the same object closer than this make clickCount grow.
    float multiClickSeconds = 0.3f;
    // Read engine::Input each frame; off: only ProcessPointer/ProcessScroll.
    bool readInput = true;
    // Mouse pointer (id -1) from Input when the mouse does not already drive touch 0.
    bool processMouse = true;

    SceneObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(SceneObject* object);
    void SetSelectedGameObject(SceneObject* object, BaseEventData& data);
    bool alreadySelecting() const { return selecting_; }

    // Everything under the screen point, topmost first.
    void RaycastAll(Vector2 screen, std::vector<RaycastResult>& results) const;
    RaycastResult RaycastFirst(Vector2 screen) const;
    // Whether the pointer (touch finger id, or -1 for the mouse) is over a UI object now.
    bool IsPointerOverGameObject(int pointerId = kMousePointerId) const;
    bool IsPointerOverGameObjectAt(Vector2 screen) const;

    // One pointer event, processed at once.
    void ProcessPointer(int pointerId, Vector2 position, PointerPhase phase);
    // A scroll (mouse wheel) at a screen point.
    void ProcessScroll(Vector2 position, Vector2 delta);
    // The pointer's last record (nullptr when it never came).
    const PointerEventData* GetPointerData(int pointerId) const;

    // One frame of input processing (called by Update).
    void Process();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Fields(FieldIo& io) override;

private:
    PointerEventData& Data(int id);
    void Raycast(PointerEventData& data);
    void Press(PointerEventData& data);
    void Release(PointerEventData& data, bool exitAfter);
    void Move(PointerEventData& data);
    void Drag(PointerEventData& data);
    void HandlePointerExitAndEnter(PointerEventData& data, SceneObject* newEnter);
    void DeselectIfSelectionChanged(SceneObject* over, BaseEventData& data);
    void SendUpdateSelected();

    std::map<int, PointerEventData> pointers_;
    Handle<SceneObject> selected_;
    bool selecting_ = false;
    bool mouseSeen_ = false;
    Vector2 lastMouse_;
};

}  // namespace engine
