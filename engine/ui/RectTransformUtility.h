#pragma once
// Conversions between screen pixels and rectangles. `cam` is the canvas's
// event camera; nullptr means an overlay canvas, whose world units are screen pixels.
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Camera;
class Canvas;
class RectTransform;

class RectTransformUtility {
public:
    static Vector2 WorldToScreenPoint(Camera* cam, const Vector3& world);
    // Where the screen point's ray meets the rectangle's plane; false when parallel.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen, Camera* cam,
                                                   Vector3& world);
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen, Camera* cam,
                                                   Vector2& local);
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen, Camera* cam);
    // The camera events on this canvas use: nullptr for overlay (and for a
    // camera canvas without a camera), the world camera (or the main camera) otherwise.
    static Camera* EventCamera(const Canvas* canvas);
};

}  // namespace engine
