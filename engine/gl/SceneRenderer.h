#pragma once
// Draws the loaded scenes through a GlDevice: every enabled camera in depth
// order (viewport rect, clear flags, culling mask, target texture), then the
// registered overlays (the UI) on the screen. Sends OnBecameVisible /
// OnBecameInvisible when a renderer enters or leaves every camera's view.
// Main thread only.
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/gl/GlDevice.h"
#include "engine/math/Matrix4x4.h"

namespace engine {
class Camera;
class Material;
class Mesh;
class Renderer;
class TextMesh;
}  // namespace engine

namespace engine::gl {

// What a material asks of the device, resolved from its shader name,
// keywords, tags and properties.
struct MaterialState {
    Program program = Program::SimpleLit;
    int queue = 2000;
    bool blend = false;
    bool depthWrite = true;
    float alphaCutoff = 0.0f;
    Color color = Color::white;
    const Texture* texture = nullptr;
    Vector2 uvOffset{0, 0};
    Vector2 uvScale{1, 1};
};

// `time` drives animated shaders (flashing); seconds of game time.
MaterialState ResolveMaterial(const Material* material, double time = 0.0);

struct CameraView {
    const Camera* camera = nullptr;
    Matrix4x4 view;            // world to camera
    Matrix4x4 projection;
    Matrix4x4 viewProjection;  // projection * view
    PixelRect viewport;        // in the target's pixels
    const RenderTarget* target = nullptr;  // null: the screen
};

class SceneRenderer {
public:
    explicit SceneRenderer(GlDevice& device);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    GlDevice& device() { return device_; }

    // One frame: cameras, overlays, visibility notices. Leaves the screen
    // target bound; the caller presents.
    void Render();

    // Drawn after every camera, on the screen target, lowest order first.
    using Overlay = std::function<void(GlDevice&)>;
    int AddOverlay(Overlay overlay, int order = 0);
    void RemoveOverlay(int id);

    // Draws a TextMesh for a camera; none set: text meshes are skipped.
    using TextMeshDrawer = std::function<void(GlDevice&, const TextMesh&, const CameraView&)>;
    void SetTextMeshDrawer(TextMeshDrawer drawer) { textDrawer_ = std::move(drawer); }

    // Copy every camera's render texture back to its memory after drawing,
    // so ReadPixels and Blit see it (on by default).
    bool readBackRenderTextures = true;

    struct Stats {
        int cameras = 0;
        int drawn = 0;    // renderer draws over all cameras
        int batches = 0;  // draw calls they took
        int culled = 0;  // renderers outside a camera's view or mask
    };
    const Stats& lastFrame() const { return stats_; }

private:
    struct Item;
    void DrawCamera(const Camera& camera, double time);
    // A material's state, resolved once a frame, and the order of its first
    // appearance on a mesh this frame (-1: none yet).
    struct Resolved {
        MaterialState state;
        int order = -1;
        std::uint64_t frame = 0;
    };
    Resolved& ResolvedFor(const Material* material, double time);
    void DrawItem(const Item& item, const CameraView& view);
    // Items order_[begin, end).
    void DrawInstanced(std::size_t begin, std::size_t end, const CameraView& view);
    DrawParams ParamsFor(const MaterialState& material, const CameraView& view);
    void SendVisibility();

    GlDevice& device_;
    struct OverlayEntry {
        int id;
        int order;
        Overlay overlay;
    };
    std::vector<OverlayEntry> overlays_;
    int nextOverlay_ = 1;
    TextMeshDrawer textDrawer_;
    std::uint64_t frame_ = 0;  // this frame's number for Renderer::MarkSeen
    std::unordered_map<const Material*, Resolved> resolved_;
    int meshMaterials_ = 0;  // mesh materials met this frame
    std::size_t resolvedLastFrame_ = 0, resolvedThisFrame_ = 0;
    // Kept between frames for their storage.
    std::vector<Renderer*> renderers_;
    std::vector<TextMesh*> texts_;
    std::vector<Item> items_;
    std::vector<std::uint32_t> order_;
    Stats stats_;
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    // One run of same-material meshes, by mesh and sub-mesh (kept between
    // frames for their storage).
    struct InstanceKey {
        const Mesh* mesh = nullptr;
        int submesh = 0;
        bool operator==(const InstanceKey&) const = default;
    };
    struct InstanceKeyHash {
        std::size_t operator()(const InstanceKey& k) const {
            return std::hash<const void*>()(k.mesh) * 31u + static_cast<std::size_t>(k.submesh);
        }
    };
    struct InstanceGroup {
        InstanceKey key;
        std::vector<Matrix4x4> models;
    };
    std::vector<InstanceGroup> groups_;
    std::unordered_map<InstanceKey, std::size_t, InstanceKeyHash> groupOf_;
};

}  // namespace engine::gl
