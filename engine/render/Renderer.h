#pragma once
// Base of the components the renderer (engine/gl) draws. Switch one off with
// SetEnabled(false). `material()` gives this renderer its own copy of the
// shared material on first use (named "<name> (Instance)"); later calls give
// that copy; `SetSharedMaterial` drops it again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Material.h"

namespace engine {

enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

class Renderer : public Component {
public:
    std::shared_ptr<Material> sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own material (copied from the shared one on first use).
    std::shared_ptr<Material> material();
    // Assigns `material` as this renderer's own material (no further copy).
    void SetMaterial(std::shared_ptr<Material> material);

    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    std::vector<std::shared_ptr<Material>> materials();  // own copies of every slot
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials);

    // World-space box (from the local bounds and the transform).
    Bounds bounds() const;
    // The box around `local` moved by `localToWorld`.
    static Bounds WorldBounds(const Bounds& local, const Matrix4x4& localToWorld);
    virtual Bounds localBounds() const { return Bounds(); }

    // Seen by some camera in the last drawn frame (false while nothing draws).
    bool isVisible() const { return visible_; }
    // For the drawing renderer, which also sends the became-visible notices.
    void SetVisible(bool visible) { visible_ = visible; }
    // For the drawing renderer: marks it seen in drawn frame `frame` (numbers
    // unique over every drawing renderer, so no set of seen ones is needed).
    void MarkSeen(std::uint64_t frame) { seenIn_ = frame; }
    bool SeenIn(std::uint64_t frame) const { return seenIn_ == frame; }

    int sortingOrder = 0;
    int sortingLayerID = 0;
    std::string sortingLayerName = "Default";
    bool receiveShadows = true;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool forceRenderingOff = false;

    void Fields(FieldIo& io) override;

protected:
    // Slot 0 when nothing else was set (e.g. the sprite renderer's default).
    virtual std::shared_ptr<Material> DefaultMaterial() const { return nullptr; }

private:
    std::shared_ptr<Material> OwnCopy(std::size_t slot);
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> own_;
    bool visible_ = false;
    std::uint64_t seenIn_ = 0;
};

}  // namespace engine
