/*
 * Maps points between world, viewport (0 to 1 across the camera's rect) and screen pixels, and
 * keeps the list of enabled cameras. World points pass through worldToCameraMatrix and
 * projectionMatrix, and the way back inverts both. In all these point conversions z is the
 * distance in front of the camera, not a depth buffer value. Pixel sizes follow the target texture
 * if there is one, otherwise the screen, so results change when either is resized.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/app/Screen.h"
#include "engine/core/FieldIo.h"
#include "engine/render/AssetRef.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector4.h"

namespace engine {

namespace {

std::vector<Camera*>& EnabledCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

void Forget(Camera* c) {
    auto& v = EnabledCameras();
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
}

Vector3 Unproject(const Matrix4x4& inverseProjection, float x, float y, float z) {
    const Vector4 p = inverseProjection * Vector4(x, y, z, 1.0f);
    // A tiny divisor replaces zero, so the division gives a huge value instead of a division by
    // zero.
    const float w = p.w != 0.0f ? p.w : 1e-12f;
    return Vector3(p.x / w, p.y / w, p.z / w);
}

}  // namespace

// The list holds raw pointers, so a camera must leave it here even if OnDisable did not run.
Camera::~Camera() { Forget(this); }

void Camera::OnEnable() {
    auto& v = EnabledCameras();
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}

void Camera::OnDisable() { Forget(this); }

// With several tagged cameras the one enabled earliest wins; disabling and enabling a camera again
// moves it to the end of the list.
Camera* Camera::main() {
    for (Camera* c : EnabledCameras())
        if (c->IsActiveAndEnabled() && c->Owner() && c->Owner()->CompareTag("MainCamera")) return c;
    return nullptr;
}

// Returns a copy, so callers can enable or disable cameras while looping over it.
std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : EnabledCameras())
        if (c->IsActiveAndEnabled()) out.push_back(c);
    return out;
}

int Camera::allCamerasCount() { return static_cast<int>(allCameras().size()); }

void Camera::TargetSize(float& width, float& height) const {
    if (targetTexture) {
        width = static_cast<float>(targetTexture->width());
        height = static_cast<float>(targetTexture->height());
    } else {
        width = static_cast<float>(Screen::width());
        height = static_cast<float>(Screen::height());
    }
}

Rect Camera::pixelRect() const {
    float w, h;
    TargetSize(w, h);
    // The normalised rect is clipped to the target, as the engine does.
    const float x0 = std::clamp(rect.xMin(), 0.0f, 1.0f), x1 = std::clamp(rect.xMax(), 0.0f, 1.0f);
    const float y0 = std::clamp(rect.yMin(), 0.0f, 1.0f), y1 = std::clamp(rect.yMax(), 0.0f, 1.0f);
    // A rect from x -0.5 with width 1 on an 800 pixel wide target is cut to 0 to 0.5, giving 400
    // pixels.
    return Rect(x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h);
}

void Camera::SetPixelRect(const Rect& pixels) {
    float w, h;
    TargetSize(w, h);
    // A target without size would mean dividing by zero, so the old rect stays.
    if (w <= 0 || h <= 0) return;
    rect = Rect(pixels.x / w, pixels.y / h, pixels.width / w, pixels.height / h);
}

int Camera::pixelWidth() const { return static_cast<int>(pixelRect().width + 0.5f); }
int Camera::pixelHeight() const { return static_cast<int>(pixelRect().height + 0.5f); }

float Camera::aspect() const {
    // A positive aspect_ overrides the shape of the pixel rect, which otherwise decides; a rect
    // without height gives 1.
    if (aspect_ > 0.0f) return aspect_;
    const Rect r = pixelRect();
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const {
    if (customProjection_) return projection_;
    const float a = aspect();
    // orthographicSize is half the height: size 5 at aspect 1.6 shows an area 16 wide and 10 high.
    if (orthographic)
        return Matrix4x4::Ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                                nearClipPlane, farClipPlane);
    return Matrix4x4::Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform* t = GetTransform();
    // Built with unit scale, so scaling the camera's object does not stretch the view.
    Matrix4x4 m = t ? Matrix4x4::TRS(t->Position(), t->Rotation(), Vector3::One()).Inverse() : Matrix4x4::Identity();
    // Negating the z row makes the camera look down -Z in eye space: a point 5 ahead has eye z -5.
    // The other conversions negate eye z to get a positive depth, so they depend on this sign.
    for (int c = 0; c < 4; ++c) m(2, c) = -m(2, c);
    return m;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 eye = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector4 clip = projectionMatrix() * Vector4(eye.x, eye.y, eye.z, 1.0f);
    const float w = clip.w != 0.0f ? clip.w : 1e-12f;
    // Points behind the camera still get an x and y but a negative z, so callers should check z
    // before using them.
    return Vector3((clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -eye.z);
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    const Matrix4x4 inv = projectionMatrix().Inverse();
    const float x = viewport.x * 2.0f - 1.0f, y = viewport.y * 2.0f - 1.0f;
    // The eye-space points at the near and far planes; the wanted one lies
    // on the line through them at eye depth viewport.z.
    const Vector3 a = Unproject(inv, x, y, -1.0f), b = Unproject(inv, x, y, 1.0f);
    const float da = -a.z, db = -b.z;
    // Eye depth changes evenly along the line, so this holds for perspective and orthographic
    // views alike. With near 1, far 101 and a wanted depth of 10, t is 0.09.
    const float t = db != da ? (viewport.z - da) / (db - da) : 0.0f;
    const Vector3 eye = a + (b - a) * t;
    return cameraToWorldMatrix().MultiplyPoint3x4(eye);
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
    const Rect r = pixelRect();
    // Screen x 600 in a rect starting at 400 and 400 wide gives 0.5; an empty rect gives 0 instead
    // of dividing by zero.
    return Vector3(r.width != 0 ? (screen.x - r.x) / r.width : 0.0f, r.height != 0 ? (screen.y - r.y) / r.height : 0.0f,
                   screen.z);
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
    const Rect r = pixelRect();
    return Vector3(r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    // Starting on the near plane and aiming at the far one gives rays that fan out in perspective
    // and run parallel in orthographic views.
    const Vector3 from = ViewportToWorldPoint(Vector3(viewport.x, viewport.y, nearClipPlane));
    const Vector3 to = ViewportToWorldPoint(Vector3(viewport.x, viewport.y, farClipPlane));
    return Ray(from, to - from);
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

void Camera::CopyFrom(const Camera& o) {
    fieldOfView = o.fieldOfView;
    nearClipPlane = o.nearClipPlane;
    farClipPlane = o.farClipPlane;
    orthographic = o.orthographic;
    orthographicSize = o.orthographicSize;
    rect = o.rect;
    depth = o.depth;
    clearFlags = o.clearFlags;
    backgroundColor = o.backgroundColor;
    cullingMask = o.cullingMask;
    eventMask = o.eventMask;
    allowHDR = o.allowHDR;
    allowMSAA = o.allowMSAA;
    useOcclusionCulling = o.useOcclusionCulling;
    targetTexture = o.targetTexture;
    aspect_ = o.aspect_;
    customProjection_ = o.customProjection_;
    projection_ = o.projection_;
    // Copies the world pose but not the scale. The target texture above is shared by both cameras,
    // not duplicated.
    if (GetTransform() && o.GetTransform()) {
        GetTransform()->SetPositionAndRotation(o.GetTransform()->Position(), o.GetTransform()->Rotation());
    }
}

void Camera::Fields(FieldIo& io) {
    io("fieldOfView", fieldOfView);
    io("nearClipPlane", nearClipPlane);
    io("farClipPlane", farClipPlane);
    io("orthographic", orthographic);
    io("orthographicSize", orthographicSize);
    // The same calls serve reading and writing, so rect and clearFlags go through locals that are
    // copied back: reading brings in new values, writing puts the old ones back unchanged.
    Vector4 r(rect.x, rect.y, rect.width, rect.height);
    io("rect", r);
    rect = Rect(r.x, r.y, r.z, r.w);
    io("depth", depth);
    int flags = static_cast<int>(clearFlags);
    io("clearFlags", flags);
    clearFlags = static_cast<CameraClearFlags>(flags);
    io("backgroundColor", backgroundColor);
    io("cullingMask", cullingMask);
    io("eventMask", eventMask);
    io("allowHDR", allowHDR);
    io("allowMSAA", allowMSAA);
    AssetField(io, "targetTexture", targetTexture);
}

}  // namespace engine
