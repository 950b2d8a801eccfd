/*
 * Computes a scale factor from the screen or camera view size and writes it into the root canvas
 * on the same object. Canvas::Refresh calls UpdateCanvas before it places the rectangle, and
 * OnEnable goes through Refresh to start that same path.
 */
#include "engine/ui/CanvasScaler.h"

#include <cmath>

#include "engine/app/Screen.h"
#include "engine/core/FieldIo.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

namespace engine {

float CanvasScaler::ScaleFactorFor(Vector2 screen, float dpi) const {
    switch (uiScaleMode) {
        case ScaleMode::ConstantPixelSize:
            return scaleFactor;
        case ScaleMode::ConstantPhysicalSize: {
            // A dpi of 144 gives factor 2. An unknown dpi (0 or less) uses the fallback; 96 gives
            // about 1.33.
            const float d = dpi > 0 ? dpi : fallbackScreenDPI;
            return d / 72.0f;  // one canvas unit per typographic point
        }
        case ScaleMode::ScaleWithScreenSize:
            break;
    }
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    // For 1920x1080 against 800x600, sx is 2.4 and sy is 1.8. Expand takes 1.8, so the canvas is
    // about 1067x600 and covers the reference; Shrink takes 2.4, so it is 800x450 and stays within
    // it.
    const float sx = screen.x / referenceResolution.x;
    const float sy = screen.y / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            return Mathf::Min(sx, sy);
        case ScreenMatchMode::Shrink:
            return Mathf::Max(sx, sy);
        case ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    // Weighted in log space so that 0.5 treats halving and doubling alike.
    const float w = Mathf::Clamp01(matchWidthOrHeight);
    // With sx 2, sy 0.5 and weight 0.5 the logs are 1 and -1, their blend is 0 and the factor is
    // 1; a plain average would give 1.25.
    const float lw = std::log2(sx), lh = std::log2(sy);
    return std::pow(2.0f, Mathf::LerpUnclamped(lw, lh, w));
}

void CanvasScaler::UpdateCanvas() {
    Canvas* canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->isRootCanvas() || canvas->renderMode == RenderMode::WorldSpace) return;
    Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    // Measures the same pixel rectangle that Refresh divides by the factor. Without a camera the
    // screen size stays, matching the overlay fallback there.
    if (canvas->renderMode == RenderMode::ScreenSpaceCamera)
        if (Camera* cam = canvas->worldCamera.Get()) screen = cam->pixelRect().size();
    canvas->SetScaleFactor(ScaleFactorFor(screen, Screen::dpi()));
    canvas->referencePixelsPerUnit = referencePixelsPerUnit;
}

void CanvasScaler::OnEnable() {
    // Calling Refresh instead of UpdateCanvas makes the rectangle follow the new factor at once.
    if (auto* c = GetComponent<Canvas>()) c->Refresh();
}

void CanvasScaler::Fields(FieldIo& io) {
    int mode = static_cast<int>(uiScaleMode), match = static_cast<int>(screenMatchMode);
    io("uiScaleMode", mode);
    io("scaleFactor", scaleFactor);
    io("referenceResolution", referenceResolution);
    io("screenMatchMode", match);
    io("matchWidthOrHeight", matchWidthOrHeight);
    io("referencePixelsPerUnit", referencePixelsPerUnit);
    io("defaultSpriteDPI", defaultSpriteDPI);
    io("fallbackScreenDPI", fallbackScreenDPI);
    uiScaleMode = static_cast<ScaleMode>(mode);
    screenMatchMode = static_cast<ScreenMatchMode>(match);
}

}  // namespace engine
