#pragma once
// A label that lies parallel to the main camera's view plane and grows with
// distance (up to 0.3).
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Camera;
}

class Look2 : public engine::Component {
public:
    engine::Handle<engine::Camera> camera;

    // min(distance / 500, 0.3) rounded to two decimals.
    static float ScaleFor(float distance);

protected:
    void LateUpdate() override;
};
