#include "engine/render/MeshFilter.h"

#include "engine/render/AssetRef.h"

namespace engine {

std::shared_ptr<Mesh> MeshFilter::mesh() {
    if (!mesh_) {
        mesh_ = std::make_shared<Mesh>();
        own_ = true;
    } else if (!own_) {
        auto copy = std::make_shared<Mesh>(*mesh_);
        copy->name = mesh_->name + " Instance";
        mesh_ = std::move(copy);
        own_ = true;
    }
    return mesh_;
}

void MeshFilter::Fields(FieldIo& io) {
    const bool had = mesh_ != nullptr;
    AssetField(io, "mesh", mesh_);
    // A copy shares the mesh; its first mesh() makes its own.
    if (io.Reading() && (mesh_ != nullptr || had)) own_ = false;
}

}  // namespace engine
