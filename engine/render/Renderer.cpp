/*
 * Manages a renderer's material slots, its world bounds and its saved fields. Each slot in
 * `materials_` has a flag in `own_` telling whether the material there belongs to this renderer
 * alone; both vectors must keep the same length. The shared setters clear the flags and the own
 * setters set them. The getters `material()` and `materials()` go through OwnCopy, which copies a
 * slot only while its flag is clear.
 */
#include "engine/render/Renderer.h"

#include <array>

#include "engine/core/FieldIo.h"
#include "engine/core/Transform.h"
#include "engine/render/AssetRef.h"

namespace engine {

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    if (!materials_.empty()) return materials_.front();
    return DefaultMaterial();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty()) {
        materials_.resize(1);
        own_.resize(1);
    }
    materials_[0] = std::move(material);
    own_[0] = false;
}

// The copy replaces the shared material in the slot, so `sharedMaterial()` returns it too from
// then on. An empty slot stays null and unowned. `slot` must be in range.
std::shared_ptr<Material> Renderer::OwnCopy(std::size_t slot) {
    if (own_[slot] || !materials_[slot]) return materials_[slot];
    auto copy = std::make_shared<Material>(*materials_[slot]);
    copy->name = materials_[slot]->name + " (Instance)";
    materials_[slot] = copy;
    own_[slot] = true;
    return copy;
}

std::shared_ptr<Material> Renderer::material() {
    if (materials_.empty()) {
        auto fallback = DefaultMaterial();
        if (!fallback) return nullptr;
        // Stored as shared first, so that OwnCopy then copies it and changes by the caller never
        // reach the default material itself.
        SetSharedMaterial(std::move(fallback));
    }
    return OwnCopy(0);
}

void Renderer::SetMaterial(std::shared_ptr<Material> material) {
    SetSharedMaterial(std::move(material));
    // SetSharedMaterial has just cleared the flag, so this must come after it.
    own_[0] = materials_[0] != nullptr;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    own_.assign(materials_.size(), false);
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
    std::vector<std::shared_ptr<Material>> out;
    for (std::size_t i = 0; i < materials_.size(); ++i) out.push_back(OwnCopy(i));
    return out;
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    own_.assign(materials_.size(), true);
}

Bounds Renderer::bounds() const {
    const Bounds local = localBounds();
    const Transform* t = GetTransform();
    if (!t) return local;
    return WorldBounds(local, t->LocalToWorldMatrix());
}

Bounds Renderer::WorldBounds(const Bounds& local, const Matrix4x4& m) {
    const Vector3 mn = local.min(), mx = local.max();
    // Starts from a real corner; starting from an empty box would draw the origin into the result.
    Bounds world(m.MultiplyPoint3x4(mn), Vector3::Zero());
    // The bits of `i` choose min or max per axis: 5 (binary 101) gives max x, min y, max z. Corner
    // 0 is already in. Rotation can make any corner the outermost, so all eight are needed.
    for (int i = 1; i < 8; ++i)
        world.Encapsulate(m.MultiplyPoint3x4(Vector3(i & 1 ? mx.x : mn.x, i & 2 ? mx.y : mn.y, i & 4 ? mx.z : mn.z)));
    return world;
}

void Renderer::Fields(FieldIo& io) {
    // Data without "materials" leaves the slots as they are when reading.
    if (io.Writing() || io.Data().contains("materials")) {
        AssetField(io, "materials", materials_);
        if (io.Reading()) own_.assign(materials_.size(), false);
    }
    // A single "material" is read after the list, so it replaces slot 0 when both are given.
    if (io.Reading() && io.Data().contains("material")) {
        std::shared_ptr<Material> m;
        AssetField(io, "material", m);
        SetSharedMaterial(std::move(m));
    }
    io("sortingOrder", sortingOrder);
    io("sortingLayerID", sortingLayerID);
    io("sortingLayerName", sortingLayerName);
    io("receiveShadows", receiveShadows);
    int shadows = static_cast<int>(shadowCastingMode);
    io("shadowCastingMode", shadows);
    shadowCastingMode = static_cast<ShadowCastingMode>(shadows);
}

}  // namespace engine
