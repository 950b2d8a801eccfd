#pragma once
// Clips its subtree to its graphic's rectangle, like RectMask2D; the mask's
// own graphic shows only when showMaskGraphic is set.
#include "engine/core/Component.h"
#include "engine/core/FieldIo.h"

namespace engine {

class Mask : public Component {
public:
    bool showMaskGraphic = true;
    void Fields(FieldIo& io) override { io("showMaskGraphic", showMaskGraphic); }
};

}  // namespace engine
