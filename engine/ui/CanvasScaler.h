#pragma once
// Sets its canvas's scale factor from the screen size: a constant factor,
// or scaled so the reference resolution fits the screen (match width or
// height by a weight between 0 and 1, expand or shrink).
#include "engine/core/Component.h"
#include "engine/math/Vector2.h"

namespace engine {

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;  // ConstantPixelSize
    Vector2 referenceResolution{800.0f, 600.0f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.0f;  // 0 width, 1 height
    float referencePixelsPerUnit = 100.0f;
    float defaultSpriteDPI = 96.0f;  // ConstantPhysicalSize
    float fallbackScreenDPI = 96.0f;

    // The factor for a screen of this size (pixels).
    float ScaleFactorFor(Vector2 screenSize, float dpi) const;
    // Writes the factor into the canvas on this object.
    void UpdateCanvas();

    void OnEnable() override;
    void Fields(FieldIo& io) override;
};

}  // namespace engine
