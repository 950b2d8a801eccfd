#pragma once
// Root of a UI tree. A root canvas drives its own RectTransform from the
// screen (overlay), from its camera's view (camera) or leaves it alone
// (world space). Nothing is drawn; the placement is what hit tests, screen
// corners and layout read. Canvases refresh at the start of every frame and
// on ForceUpdateCanvases(); a refresh that finds the placement as it is
// changes nothing.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {

class Camera;
class CanvasScaler;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Camera of a camera or world-space canvas (a camera canvas without one acts as overlay).
    Handle<Camera> worldCamera;
    float planeDistance = 100.0f;
    // Higher draws on top and is hit first.
    int sortingOrder = 0;
    // A nested canvas uses its own sortingOrder only when set.
    bool overrideSorting = false;
    float referencePixelsPerUnit = 100.0f;

    // Canvas units per screen pixel are 1 / scaleFactor (a CanvasScaler sets it).
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float f);

    // No canvas above it (disabled ones count); kept until objects or components change.
    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // The sorting order that applies (own when root or overriding, else the parent canvas's).
    int EffectiveSortingOrder() const;
    RectTransform* rectTransform() const;
    // The CanvasScaler on its object (nullptr when none); kept until objects or components change.
    CanvasScaler* Scaler() const;

    // Places the root rectangle for the current screen size.
    void Refresh();
    // Refreshes every enabled canvas (scalers first).
    static void ForceUpdateCanvases();
    // Enabled root canvases on active objects, in scene order (the order a
    // whole-scene search would give), from the loop's kept canvas list.
    static std::vector<Canvas*> RootCanvases();

    void Awake() override;
    void OnEnable() override;
    void Fields(FieldIo& io) override;

private:
    float scaleFactor_ = 1.0f;
    mutable std::uint64_t rootAt_ = 0;  // SceneObject::StructureVersion() of rootCached_
    mutable bool rootCached_ = true;
    mutable std::uint64_t scalerAt_ = 0;  // SceneObject::StructureVersion() of scaler_
    mutable CanvasScaler* scaler_ = nullptr;
};

}  // namespace engine
