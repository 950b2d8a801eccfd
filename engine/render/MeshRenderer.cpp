#include "engine/render/MeshRenderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/MeshFilter.h"

namespace engine {

const MeshFilter* MeshRenderer::Filter() const {
    // Every add, removal or destruction of a component moves the version, so
    // a kept pointer never outlives its filter.
    const std::uint64_t version = SceneObject::StructureVersion();
    if (filterAt_ != version) {
        filter_ = GetComponent<MeshFilter>();
        filterAt_ = version;
    }
    return filter_;
}

Bounds MeshRenderer::localBounds() const {
    const MeshFilter* filter = Filter();
    return filter && filter->sharedMesh() ? filter->sharedMesh()->bounds() : Bounds();
}

}  // namespace engine
