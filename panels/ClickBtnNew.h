#pragma once
// The remote brake button. Only its redraw request is here so far.
#include "engine/core/Component.h"

class ClickBtnNew : public engine::Component {
public:
    // Redraw on the next frame.
    bool needRefush = false;
};
