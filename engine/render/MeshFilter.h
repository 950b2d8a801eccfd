#pragma once
// Holds the mesh a MeshRenderer on the same object shows. `mesh()` copies the
// shared mesh on first use, so changes stay with this object.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter : public Component {
public:
    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) {
        mesh_ = std::move(mesh);
        own_ = false;
    }
    // This object's own mesh; an empty one is made when there is none.
    std::shared_ptr<Mesh> mesh();
    void SetMesh(std::shared_ptr<Mesh> mesh) {
        mesh_ = std::move(mesh);
        own_ = mesh_ != nullptr;
    }

    // "mesh": an asset reference (see AssetRef.h).
    void Fields(FieldIo& io) override;

private:
    std::shared_ptr<Mesh> mesh_;
    bool own_ = false;
};

}  // namespace engine
