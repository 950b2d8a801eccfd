/*
 * Turns by a fixed angle per frame: -2 at 60 frames a second makes -120 degrees a second.
 */
#include "panels/ImageRotate.h"

#include "engine/core/FieldIo.h"
#include "engine/core/Transform.h"

void ImageRotate::Update() {
    GetTransform()->Rotate(engine::Vector3(0, 0, static_cast<float>(rotateNum)), engine::Space::Self);
}

void ImageRotate::Fields(engine::FieldIo& io) { io("rotateNum", rotateNum); }
