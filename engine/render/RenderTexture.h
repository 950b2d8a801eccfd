#pragma once
// An off-screen render target. Data only: it holds RGBA pixels that
// Graphics::Blit fills and Texture2D::ReadPixels reads.
#include <memory>

#include "engine/render/Texture.h"

namespace engine {

enum class RenderTextureFormat { ARGB32 = 0, Depth = 1, ARGBHalf = 2, Default = 7, RGB565 = 4 };

class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, int depth = 24, RenderTextureFormat format = RenderTextureFormat::ARGB32);
    ~RenderTexture() override;

    // The target that reads and blits use by default; not owned. Cleared when
    // that texture is released or destroyed.
    static RenderTexture* GetActive();
    static void SetActive(RenderTexture* target);

    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0,
                                                       RenderTextureFormat format = RenderTextureFormat::ARGB32);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& temporary);

    int depth = 24;
    RenderTextureFormat format = RenderTextureFormat::ARGB32;
    int antiAliasing = 1;

    // Only before Create (or after Release); ignored while created.
    void SetSize(int width, int height);
    bool Create();
    void Release();
    bool IsCreated() const { return created_; }

private:
    bool created_ = false;
};

class Material;

class Graphics {
public:
    // Copies `source` into `dest`, scaled to its size (nearest pixel), and
    // makes `dest` active. A null `dest` (the screen) only clears the active
    // target. The material is not applied: there is no shading yet.
    static void Blit(const Texture* source, RenderTexture* dest, const Material* material = nullptr);
};

}  // namespace engine
