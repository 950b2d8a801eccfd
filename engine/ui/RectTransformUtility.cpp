/*
 * Converts between screen points and the plane of a UI rectangle. A null camera stands for an
 * overlay canvas throughout, where world x and y are pixels. The hit test builds on the local
 * conversion, which builds on the ray and plane intersection; a failure at the bottom is passed up
 * as false.
 */
#include "engine/ui/RectTransformUtility.h"

#include "engine/math/Ray.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Vector2 RectTransformUtility::WorldToScreenPoint(Camera* cam, const Vector3& world) {
    if (!cam) return {world.x, world.y};
    const Vector3 s = cam->WorldToScreenPoint(world);
    return {s.x, s.y};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen, Camera* cam,
                                                              Vector3& world) {
    // Without a camera the ray runs straight forward from far behind the canvas.
    Ray ray = cam ? cam->ScreenPointToRay({screen.x, screen.y, 0})
                  : Ray({screen.x, screen.y, -100000.0f}, Vector3::Forward());
    const Vector3 normal = rect.Rotation() * Vector3::Back();
    const float denom = Vector3::Dot(normal, ray.direction);
    // A ray almost parallel to the plane has no usable intersection; world is left untouched.
    // Otherwise the whole plane counts, so the point may lie outside the rectangle.
    if (Mathf::Abs(denom) < 1e-8f) return false;
    const float t = Vector3::Dot(rect.Position() - ray.origin, normal) / denom;
    world = ray.GetPoint(t);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen, Camera* cam,
                                                              Vector2& local) {
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screen, cam, world)) return false;
    const Vector3 l = rect.InverseTransformPoint(world);
    local = {l.x, l.y};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen, Camera* cam) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screen, cam, local)) return false;
    // Both sides are in local space with the origin at the pivot, so rotated and scaled rectangles
    // need no special case.
    return rect.rect().Contains(local);
}

Camera* RectTransformUtility::EventCamera(const Canvas* canvas) {
    if (!canvas) return nullptr;
    const Canvas* root = canvas->rootCanvas();
    // The root canvas decides, even for a nested one. A screen space canvas without a camera
    // yields null and is treated like an overlay, while the remaining mode falls back to the main
    // camera.
    if (root->renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
    Camera* cam = root->worldCamera.Get();
    if (root->renderMode == RenderMode::ScreenSpaceCamera) return cam;
    return cam ? cam : Camera::main();
}

}  // namespace engine
