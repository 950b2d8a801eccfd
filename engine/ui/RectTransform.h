#pragma once
// A Transform for UI: a rectangle placed against its parent's rectangle by
// anchors (fractions of the parent's size), a pivot (fraction of its own
// size) and an anchored position (pivot relative to the anchors' reference
// point). Added with AddComponent<RectTransform>(), it replaces the object's
// Transform. The local position is derived from the anchored values and is
// kept in step when the parent's rectangle changes; setting the local
// position moves the anchored position instead.
#include <array>

#include "engine/core/Transform.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Canvas;

class RectTransform : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    // Changing the pivot keeps the anchored position, so the rectangle moves.
    void SetPivot(Vector2 v);
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 v);
    // Anchored position plus the local z.
    Vector3 anchoredPosition3D() const;
    void SetAnchoredPosition3D(Vector3 v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v);
    // Lower-left / upper-right corner relative to the lower-left / upper-right anchor.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 v);
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 v);

    // The rectangle in its own local space (origin at the pivot).
    Rect rect() const;
    Vector2 size() const { return rect().size(); }
    // The parent's rectangle in the parent's local space (zero without a rect parent).
    Rect ParentRect() const;

    // Corners in the order bottom-left, top-left, top-right, bottom-right.
    void GetLocalCorners(Vector3 corners[4]) const;
    void GetWorldCorners(Vector3 corners[4]) const;
    std::array<Vector3, 4> WorldCorners() const;
    // Screen pixels (origin bottom left) through the canvas this belongs to:
    // overlay canvases draw world units as pixels, others use their camera.
    std::array<Vector3, 4> ScreenCorners() const;
    // Bounding screen rectangle of the four screen corners.
    Rect ScreenRect() const;

    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Pins both anchors of the axis to one parent edge, `inset` away from it.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // The nearest Canvas on this object or above it (nullptr when none).
    Canvas* GetCanvas() const;
    // Re-derives the local position from the anchored values (and the children's).
    void ForceUpdateRectTransforms();

    void Fields(FieldIo& io) override;

protected:
    void Changed() override;

private:
    void Sync() const;
    Vector2 AnchorReference() const;
    void Apply();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};
    mutable Vector2 anchored_{0.0f, 0.0f};
    mutable Vector3 lastApplied_;
    mutable bool synced_ = false;
    Rect lastRect_{0, 0, -1, -1};
    const Transform* lastParent_ = nullptr;
    bool applying_ = false;
};

}  // namespace engine
