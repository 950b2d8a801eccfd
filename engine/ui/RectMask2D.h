#pragma once
// Clips its subtree to its rectangle: pointers outside it do not hit
// anything below it (a scroll view's viewport).
#include "engine/core/Component.h"

namespace engine {

class RectMask2D : public Component {
public:
    void Fields(FieldIo&) override {}
};

}  // namespace engine
