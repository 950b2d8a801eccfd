#pragma once
// A camera's projection and view, and the conversions between world,
// viewport (0..1 over the camera's rect, z = distance in front of the camera)
// and screen pixels (over Screen's size, or the target texture's). Nothing is
// drawn yet. Camera::main() is the first enabled camera whose object is
// tagged "MainCamera".
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "engine/render/RenderTexture.h"

namespace engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Component {
public:
    ~Camera() override;

    static Camera* main();
    // Enabled cameras in the order they were enabled.
    static std::vector<Camera*> allCameras();
    static int allCamerasCount();

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view's height in world units
    Rect rect{0, 0, 1, 1};          // normalised viewport rectangle
    float depth = 0.0f;             // drawing order, lower first
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.192157f, 0.301961f, 0.474510f, 0.0f};
    int cullingMask = -1;  // layers drawn, one bit each
    int eventMask = -1;
    bool allowHDR = true;
    bool allowMSAA = true;
    bool useOcclusionCulling = true;
    std::shared_ptr<RenderTexture> targetTexture;

    // Width over height of pixelRect unless set.
    float aspect() const;
    void SetAspect(float aspect) { aspect_ = aspect; }
    void ResetAspect() { aspect_ = 0.0f; }

    Rect pixelRect() const;
    void SetPixelRect(const Rect& pixels);
    int pixelWidth() const;
    int pixelHeight() const;

    Matrix4x4 projectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4& m) {
        projection_ = m;
        customProjection_ = true;
    }
    void ResetProjectionMatrix() { customProjection_ = false; }
    // Camera space looks down -Z (as the projection expects).
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().Inverse(); }

    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    // From the near plane away from the camera.
    Ray ViewportPointToRay(const Vector3& viewport) const;
    Ray ScreenPointToRay(const Vector3& screen) const;

    void Render() {}
    void CopyFrom(const Camera& other);

    void OnEnable() override;
    void OnDisable() override;
    void Fields(FieldIo& io) override;

private:
    void TargetSize(float& width, float& height) const;

    float aspect_ = 0.0f;
    bool customProjection_ = false;
    Matrix4x4 projection_;
};

}  // namespace engine
