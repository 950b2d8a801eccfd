#pragma once
// Blinks the image on its object: the alpha rises by the frame time to 1,
// then falls to 0, and again (2 s per blink).
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/math/Color.h"

namespace engine {
class Image;
}

class Flashing : public engine::Component {
public:
    engine::Handle<engine::Image> im;
    engine::Color c;
    // 0 fading in, 1 fading out.
    int state = 0;

    void Start() override;
    void Update() override;
};
