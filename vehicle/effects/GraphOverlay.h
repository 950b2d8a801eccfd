#pragma once
// Debug overlay of the car: each wheel's forward and sideways slip over the
// last `widthSeconds` (one sample per physics step while the wheel touches
// ground), with the zero line and guides at +1 and -1, and an info line with
// the car's speed and engine speed. Records and draws only while enabled;
// keeps only the samples it can still draw.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/math/Color.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Text.h"

namespace qorvi::Car {

class GraphOverlay : public engine::Component {
public:
    struct WheelConfig {
        engine::Handle<engine::WheelCollider> collider;
        bool visible = true;
        std::vector<float> longData;  // forward slip per physics step
        std::vector<float> latData;   // sideways slip per physics step
    };

    static inline const char* KEventSystemName = "EventSystem";
    static inline const char* KGraphCanvasName = "GraphCanvas";
    static inline const char* KGraphImageName = "RawImage";
    static inline const char* KInfoTextName = "InfoText";
    static constexpr int KGuiScreenEdgeOffset = 10;
    static constexpr int KInfoFontSize = 30;
    static constexpr float KMaxRecordTimeTravel = 0.01f;

    int thickness = 1;
    float width = 0.35f;   // of the screen's width
    float height = 0.34f;  // of the screen's height
    float widthSeconds = 2;
    float heightMeters = 3;
    engine::Color32 bgColor{255, 255, 255, 127};
    engine::Color32 forwardColor{255, 0, 0, 255};
    engine::Color32 sidewaysColor{0, 255, 0, 255};
    engine::Color32 guidesColor{0, 0, 255, 255};
    engine::Color32 zeroColor{0, 0, 0, 255};
    engine::Handle<engine::Rigidbody> vehicleBody;
    float timeTravel = 0;
    std::vector<WheelConfig> wheelConfigs;

    // Builds the wheel list again from vehicleBody's wheel colliders.
    void RebuildWheels();
    // One frame's image into the pixel array (Update does this, then the texture).
    void Draw();
    const std::vector<engine::Color32>& Pixels() const { return _pixels; }
    int WidthPixels() const { return _widthPixels; }
    int HeightPixels() const { return _heightPixels; }
    engine::Texture2D* GraphTexture() const { return _texture.get(); }
    engine::Text* InfoText() const { return _speedText.Get(); }

protected:
    void Start() override;
    void FixedUpdate() override;
    void Update() override;

private:
    void Line(int x0, int y0, int x1, int y1, engine::Color32 color);
    void HorizontalLine(int y, engine::Color32 color);
    std::size_t KeepCount() const;

    std::vector<engine::Color32> _pixelsBg, _pixels;
    engine::Handle<engine::Text> _speedText;
    std::shared_ptr<engine::Texture2D> _texture;
    int _widthPixels = 0, _heightPixels = 0;
    bool _built = false;
};

}  // namespace qorvi::Car
