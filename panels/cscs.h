#pragma once
// Test view: two buttons switch the screen between portrait and landscape.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Button;
}

class cscs : public engine::Component {
public:
    engine::Handle<engine::Button> but1;
    engine::Handle<engine::Button> But2;

    void Start() override;
    // Portrait.
    void cs1();
    // Landscape, turned left.
    void cs2();
    void Fields(engine::FieldIo& io) override;
};
