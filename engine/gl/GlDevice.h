#pragma once
// The drawing layer over one GlContext: a few built-in programs, texture
// uploads cached by texture identity and version, mesh buffers cached by
// mesh identity and version, render targets for render textures, and two
// draw calls: indexed triangles handed over each time (with a transform), and
// a kept mesh drawn once per model matrix; both with colour, texture,
// blending, depth and scissor settings. Main thread only; every call expects
// the context current (the constructor makes it so).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/gl/GlContext.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {
class Mesh;
class Texture;
class Texture2D;
class RenderTexture;
}  // namespace engine

namespace engine::gl {

enum class Program {
    UnlitColor,    // colour x vertex colour
    UnlitTexture,  // texture x colour x vertex colour
    SimpleLit,     // UnlitTexture lit by one directional light plus ambient (flat faces)
    Transparent,   // UnlitTexture, meant for blending without depth writes
    Ui,            // 2D quads: texture x vertex colour x colour, alpha blended
};

struct Vertex {
    Vector3 position;
    Vector3 normal{0, 0, 0};
    Vector2 uv{0, 0};
    Color color = Color::white;
};

// Pixels of the current target, origin bottom-left.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct DrawParams {
    Program program = Program::UnlitColor;
    Matrix4x4 model = Matrix4x4::Identity();
    Matrix4x4 viewProjection = Matrix4x4::Identity();
    Color color = Color::white;
    unsigned texture = 0;  // GL texture name; 0 draws white
    Vector2 uvOffset{0, 0};
    Vector2 uvScale{1, 1};
    bool blend = false;  // source-alpha blending
    bool depthTest = true;
    bool depthWrite = true;
    std::optional<PixelRect> scissor;
    // Fragments with alpha below this are dropped (0 keeps them all).
    float alphaCutoff = 0.0f;
};

// An off-screen target: colour texture plus depth/stencil.
struct RenderTarget {
    unsigned framebuffer = 0;
    unsigned colorTexture = 0;
    unsigned depthBuffer = 0;
    int width = 0;
    int height = 0;
    std::uint64_t texture = 0;   // instance id of the render texture it serves
    std::uint64_t lastUsed = 0;  // frame
};

struct DeviceStats {
    int drawCalls = 0;
    int triangles = 0;
    int textureUploads = 0;
    int meshUploads = 0;  // meshes whose buffers were (re)filled
};

class GlDevice {
public:
    explicit GlDevice(GlContext& context);
    ~GlDevice();
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    GlContext& context() { return context_; }
    bool ok() const { return ok_; }

    // Draws into `target` (null: the context's default target) and sets the
    // viewport to all of it.
    void BindTarget(const RenderTarget* target);
    int targetWidth() const { return targetWidth_; }
    int targetHeight() const { return targetHeight_; }
    void SetViewport(const PixelRect& rect);
    // Clears inside `area` only (the whole target when empty).
    void Clear(bool color, const Color& value, bool depth, std::optional<PixelRect> area = std::nullopt);

    // The GL texture for a texture: Texture2D pixels uploaded again when its
    // version moves; a RenderTexture that a camera drew gives its target's
    // colour texture, otherwise its pixels.
    unsigned TextureFor(const Texture& texture);
    // For textures of your own (glyph atlases, UI): `key` is any stable
    // identity, `version` bumps re-upload. RGBA bytes, bottom row first.
    unsigned TextureFromRgba(const void* key, std::uint64_t version, int width, int height,
                             std::span<const std::uint8_t> rgba, bool linear = true);
    // Forgets cached uploads (and targets) for `key`.
    void ReleaseTexture(const void* key);
    unsigned WhiteTexture() const { return white_; }

    // The target a camera with this render texture draws into (made or resized).
    const RenderTarget& TargetFor(const RenderTexture& texture);
    const RenderTarget* FindTarget(const RenderTexture& texture) const;
    // Copies the target's pixels into the render texture's memory so CPU
    // readers (ReadPixels, Blit) see the drawing.
    void ReadBack(const RenderTexture& texture);

    void DrawTriangles(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
                       const DrawParams& params);
    // Draws one sub-mesh once per matrix in `models` (instanced; `params.model`
    // is not used). The mesh's vertices and triangles stay in GL buffers,
    // filled on first use and again when its version() moves.
    void DrawMesh(const Mesh& mesh, int submesh, std::span<const Matrix4x4> models, const DrawParams& params);
    // Forgets the buffers kept for `mesh` (dropped anyway after 120 frames unused).
    void ReleaseMesh(const Mesh& mesh);

    // Off: draws are counted but not sent to GL (to time the scene walk alone).
    void SetSubmitDraws(bool submit) { submit_ = submit; }

    // Drops uploads not used for a while (textures that went); call once a frame.
    void EndFrame();
    const DeviceStats& stats() const { return stats_; }
    void ResetStats() { stats_ = {}; }

    // Orthographic projection mapping pixels (origin bottom-left) to clip space.
    static Matrix4x4 PixelProjection(int width, int height);

private:
    struct CachedTexture {
        unsigned name = 0;
        std::uint64_t version = 0;
        int width = 0, height = 0;
        bool linear = true;
        int wrap = -1;
        bool mips = false;
        std::uint64_t lastUsed = 0;
    };
    struct ProgramInfo {
        unsigned program = 0;
        int mvp = -1, model = -1, viewProjection = -1, color = -1, tex = -1, uvTransform = -1, lightDir = -1,
            ambient = -1, cutoff = -1;
        bool failed = false;
    };
    // What a draw's fragments need: lighting, a texture other than white, a cut-off.
    enum VariantBits { kLit = 1, kTextured = 2, kCutoff = 4, kVariants = 8 };
    struct MeshBuffers {
        unsigned vao = 0, vbo = 0, ibo = 0;
        std::uint64_t version = 0;
        struct Range {
            std::size_t first = 0;  // index of the sub-mesh's first index in the buffer
            int count = 0;
        };
        std::vector<Range> submeshes;
        std::uint64_t lastUsed = 0;
    };

    unsigned Upload(CachedTexture& entry, std::uint64_t version, int width, int height, const void* rgba,
                    bool linear, int wrap, bool mips);
    void Sampling(CachedTexture& entry, bool linear, int wrap, bool mips);
    int Variant(const DrawParams& params) const;
    // Built on first use; null when GL refused it (logged once).
    const ProgramInfo* ProgramFor(bool instanced, int variant);
    bool BuildProgram(ProgramInfo& info, bool instanced, int variant);
    void ApplyState(const ProgramInfo& program, const DrawParams& params);
    MeshBuffers& BuffersFor(const Mesh& mesh);
    void FreeMesh(MeshBuffers& buffers);

    GlContext& context_;
    bool ok_ = false;
    ProgramInfo programs_[2][kVariants];  // [streamed, instanced][variant]
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    unsigned instanceVbo_ = 0;  // per-instance model matrices, refilled each DrawMesh
    unsigned white_ = 0;
    int targetWidth_ = 0, targetHeight_ = 0;
    std::unordered_map<const void*, CachedTexture> textures_;
    std::unordered_map<const void*, RenderTarget> targets_;
    std::unordered_map<const Mesh*, MeshBuffers> meshes_;
    std::vector<Vertex> staging_;
    DeviceStats stats_;
    std::uint64_t frame_ = 0;
    bool submit_ = true;
};

}  // namespace engine::gl
