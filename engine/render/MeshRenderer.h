#pragma once
// Draws the MeshFilter's mesh on the same object with its materials.
#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
public:
    Bounds localBounds() const override;
};

}  // namespace engine
