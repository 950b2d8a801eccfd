#pragma once
// An image that faces the main camera, mirrored in x, and grows with
// distance like Look2.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Image;
}

class LookAtCamera : public engine::Component {
public:
    engine::Handle<engine::Image> image;

protected:
    void Start() override;
    void LateUpdate() override;
};
