#pragma once
// Spins its object about its own z axis by `rotateNum` degrees every frame
// (negative: clockwise on screen), whatever the frame time.
#include <cstdint>

#include "engine/core/Component.h"

class ImageRotate : public engine::Component {
public:
    int32_t rotateNum = -2;

    void Update() override;
    void Fields(engine::FieldIo& io) override;
};
