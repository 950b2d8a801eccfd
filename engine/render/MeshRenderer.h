#pragma once
// Draws the MeshFilter's mesh on the same object with its materials.
#include <cstdint>

#include "engine/render/Renderer.h"

namespace engine {

class MeshFilter;

class MeshRenderer : public Renderer {
public:
    Bounds localBounds() const override;

    // The object's first MeshFilter (null: none). Kept between calls and
    // looked up again only after objects or components were added, removed
    // or moved anywhere, so the renderer asks for it per frame at no cost.
    const MeshFilter* Filter() const;

private:
    mutable const MeshFilter* filter_ = nullptr;
    mutable std::uint64_t filterAt_ = 0;  // SceneObject::StructureVersion() it was found at; 0: never
};

}  // namespace engine
