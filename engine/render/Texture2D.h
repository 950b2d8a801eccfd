#pragma once
// A readable 2D texture with its pixels in memory. LoadImage decodes PNG and
// JPEG; EncodeToPNG/EncodeToJPG write them back. Pixel (0, 0) is bottom-left.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/render/Texture.h"

namespace engine {

enum class TextureFormat { Alpha8 = 1, RGB24 = 3, RGBA32 = 4, ARGB32 = 5 };

class Texture2D : public Texture {
public:
    // Largest side LoadImage accepts.
    static constexpr int kMaxSize = 16384;

    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true);

    static std::shared_ptr<Texture2D> whiteTexture();
    static std::shared_ptr<Texture2D> blackTexture();

    TextureFormat format() const { return format_; }
    int mipmapCount() const { return mipChain_ ? 1 + MipLevels() : 1; }
    bool isReadable() const { return readable_; }
    // Times Apply was called; a renderer uploads when this moves.
    int version() const { return version_; }

    // Coordinates outside the texture follow wrapMode.
    Color GetPixel(int x, int y) const;
    // u, v in [0, 1] (wrapped like GetPixel), bilinear.
    Color GetPixelBilinear(float u, float v) const;
    // Outside the texture: ignored.
    void SetPixel(int x, int y, const Color& color);
    std::vector<Color> GetPixels() const;
    // Empty (logged) when the block leaves the texture.
    std::vector<Color> GetPixels(int x, int y, int blockWidth, int blockHeight) const;
    // Sizes must match the texture or the block (else logged and ignored).
    void SetPixels(const std::vector<Color>& colors);
    void SetPixels(int x, int y, int blockWidth, int blockHeight, const std::vector<Color>& colors);
    std::vector<Color32> GetPixels32() const { return pixels_; }
    void SetPixels32(const std::vector<Color32>& colors);
    // Takes the array's storage instead of copying it (same size rule).
    void SetPixels32(std::vector<Color32>&& colors);

    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    // New size, pixels cleared.
    bool Reinitialize(int width, int height);
    bool Resize(int width, int height) { return Reinitialize(width, height); }

    // Decodes PNG or JPEG bytes; the texture takes the image's size. On
    // failure returns false and leaves the texture as it was.
    bool LoadImage(std::span<const std::uint8_t> bytes, bool markNonReadable = false);
    // RGBA, 4 bytes a pixel, bottom row first; false when the size differs.
    bool LoadRawTextureData(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> GetRawTextureData() const;
    std::vector<std::uint8_t> EncodeToPNG() const;
    std::vector<std::uint8_t> EncodeToJPG(int quality = 75) const;

    // Copies a block of the active render texture (RenderTexture::active) to
    // (destX, destY); clipped to both; nothing without an active target.
    void ReadPixels(const Rect& source, int destX, int destY, bool recalculateMipMaps = true);

private:
    int MipLevels() const;
    int Wrap(int v, int size) const;

    TextureFormat format_;
    bool mipChain_;
    bool readable_ = true;
    int version_ = 0;
};

}  // namespace engine
