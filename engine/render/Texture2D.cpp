/*
 * Implements textures whose pixels can be read and changed in memory, and converts them from and
 * to image files. All pixels are kept as four-byte Color32 values, bottom row first, whatever
 * `format_` says; image files start at the top, so loading and encoding flip the rows. The setters
 * and ReadPixels change only `pixels_`, and Apply must follow to move `version_`. LoadImage calls
 * Apply itself. ReadPixels takes its data from the active RenderTexture.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/app/Log.h"
#include "engine/render/RenderTexture.h"

// stb is compiled into this file only, with internal linkage.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
// stb refuses images wider or higher than this.
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

// Gives the rows in the top-first order the encoders expect: with height 3, output row 0 comes
// from pixel row 2.
std::vector<std::uint8_t> FlippedRgba(const std::vector<Color32>& pixels, int width, int height) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const Color32* row = pixels.data() + static_cast<std::size_t>(height - 1 - y) * width;
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            dst[4 * x] = row[x].r;
            dst[4 * x + 1] = row[x].g;
            dst[4 * x + 2] = row[x].b;
            dst[4 * x + 3] = row[x].a;
        }
    }
    return out;
}

// Write callback for stb, with the output vector as `context`. stb may deliver a file in several
// pieces, so each call adds to the end.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

std::shared_ptr<Texture2D> Filled(Color32 c) {
    auto t = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    // 16 is 4 x 4; SetPixels32 refuses any other count.
    t->SetPixels32(std::vector<Color32>(16, c));
    t->Apply();
    return t;
}

}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : format_(format), mipChain_(mipChain) {
    Allocate(width, height);
}

// Every caller gets the same object, so changing its pixels changes it for all of them.
std::shared_ptr<Texture2D> Texture2D::whiteTexture() {
    static auto t = Filled(Color32(255, 255, 255, 255));
    return t;
}

std::shared_ptr<Texture2D> Texture2D::blackTexture() {
    static auto t = Filled(Color32(0, 0, 0, 255));
    return t;
}

// Counts the halvings of the longer side down to 1, without the full-size level: 256 gives 8, 5
// gives 2 and 1 gives 0.
int Texture2D::MipLevels() const {
    int levels = 0;
    for (int s = std::max(width_, height_); s > 1; s /= 2) ++levels;
    return levels;
}

// Maps any coordinate to 0..size-1 by the wrap mode, so that GetPixel can index with the result.
int Texture2D::Wrap(int v, int size) const {
    if (size <= 0) return 0;
    switch (wrapMode) {
        case TextureWrapMode::Clamp:
            return std::clamp(v, 0, size - 1);
        case TextureWrapMode::Mirror: {
            int period = 2 * size;
            // `%` keeps the sign of `v` in C++, so the period is added to bring negatives into
            // range. With size 4 the period is 8: 4 maps to 3, and -1 becomes 7 and then 0.
            int m = ((v % period) + period) % period;
            return m < size ? m : period - 1 - m;
        }
        case TextureWrapMode::MirrorOnce: {
            // Mirrors once around zero, so -1 gives 0 and -2 gives 1; anything further out sticks
            // to the last pixel.
            int m = v < 0 ? -v - 1 : v;
            return std::clamp(m, 0, size - 1);
        }
        case TextureWrapMode::Repeat:
        default:
            // With size 4, -1 gives 3 and 4 gives 0.
            return ((v % size) + size) % size;
    }
}

Color Texture2D::GetPixel(int x, int y) const {
    if (pixels_.empty()) return Color(0, 0, 0, 0);
    return pixels_[static_cast<std::size_t>(Wrap(y, height_)) * width_ + Wrap(x, width_)];
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    if (pixels_.empty()) return Color(0, 0, 0, 0);
    // Pixel centres lie at half steps, hence the 0.5: with width 4, u = 0.5 gives 1.5, an equal
    // blend of pixels 1 and 2.
    const float fx = u * width_ - 0.5f, fy = v * height_ - 0.5f;
    // floor is needed because a plain cast rounds towards zero: -0.5 must give -1, or the blend
    // weight would be negative. The neighbours may lie outside the texture, and GetPixel wraps
    // them.
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - x0, ty = fy - y0;
    Color a = Color::LerpUnclamped(GetPixel(x0, y0), GetPixel(x0 + 1, y0), tx);
    Color b = Color::LerpUnclamped(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), tx);
    return Color::LerpUnclamped(a, b, ty);
}

// Coordinates outside are ignored here, not wrapped as in GetPixel.
void Texture2D::SetPixel(int x, int y, const Color& color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = Color32(color);
}

std::vector<Color> Texture2D::GetPixels() const {
    return std::vector<Color>(pixels_.begin(), pixels_.end());
}

// The block must lie wholly inside. The result runs row by row from the block's bottom row, and is
// empty both for a refused block and for one of zero size.
std::vector<Color> Texture2D::GetPixels(int x, int y, int w, int h) const {
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > width_ || y + h > height_) {
        Log::Error("Texture2D.GetPixels: block outside the texture");
        return {};
    }
    std::vector<Color> out;
    out.reserve(static_cast<std::size_t>(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.push_back(pixels_[static_cast<std::size_t>(y + j) * width_ + x + i]);
    return out;
}

void Texture2D::SetPixels(const std::vector<Color>& colors) { SetPixels(0, 0, width_, height_, colors); }

void Texture2D::SetPixels(int x, int y, int w, int h, const std::vector<Color>& colors) {
    // Checked in full before the first write, so a refused call leaves the texture unchanged.
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > width_ || y + h > height_ ||
        colors.size() != static_cast<std::size_t>(w) * h) {
        Log::Error("Texture2D.SetPixels: block outside the texture or of the wrong size");
        return;
    }
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            pixels_[static_cast<std::size_t>(y + j) * width_ + x + i] = Color32(colors[static_cast<std::size_t>(j) * w + i]);
}

void Texture2D::SetPixels32(const std::vector<Color32>& colors) {
    // The count must match exactly, because the other methods index `pixels_` by width and height.
    if (colors.size() != pixels_.size()) {
        Log::Error("Texture2D.SetPixels32: array of the wrong size");
        return;
    }
    pixels_ = colors;
}

// Takes over the caller's array without copying it. A refused array is left with the caller, as
// the move comes only after the check.
void Texture2D::SetPixels32(std::vector<Color32>&& colors) {
    if (colors.size() != pixels_.size()) {
        Log::Error("Texture2D.SetPixels32: array of the wrong size");
        return;
    }
    pixels_ = std::move(colors);
}

// The first argument has no effect. Making the texture unreadable only clears the flag; the pixels
// stay in memory.
void Texture2D::Apply(bool, bool makeNoLongerReadable) {
    ++version_;
    if (makeNoLongerReadable) readable_ = false;
}

bool Texture2D::Reinitialize(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSize || height > kMaxSize) return false;
    // The old content is lost: all pixels become transparent black. A refused size changes
    // nothing.
    Allocate(width, height);
    return true;
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes, bool markNonReadable) {
    // stb takes the length as an int, so larger input must be turned away before the cast.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    int w = 0, h = 0, channels = 0;
    const auto* data = bytes.data();
    const int size = static_cast<int>(bytes.size());
    // Reads only the header first, so an image that is too large is refused before memory is spent
    // on decoding it. Each failure returns before Allocate, which leaves the old picture in place.
    if (!stbi_info_from_memory(data, size, &w, &h, &channels) || w <= 0 || h <= 0 || w > kMaxSize || h > kMaxSize)
        return false;
    // The 4 asks for RGBA output, while `channels` still reports what the file itself holds.
    stbi_uc* decoded = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!decoded) return false;
    Allocate(w, h);
    for (int y = 0; y < h; ++y) {
        // Texture row 0 is the bottom one, so it takes the last decoded row.
        const stbi_uc* row = decoded + static_cast<std::size_t>(h - 1 - y) * w * 4;
        for (int x = 0; x < w; ++x)
            pixels_[static_cast<std::size_t>(y) * w + x] = Color32(row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
    }
    stbi_image_free(decoded);
    // Records only whether the file had three channels; the pixels in memory have four either way.
    format_ = channels == 3 ? TextureFormat::RGB24 : TextureFormat::RGBA32;
    // A destroyed texture becomes usable again once an image is loaded into it.
    destroyed_ = false;
    Apply(true, markNonReadable);
    return true;
}

// Expects exactly four bytes per pixel in RGBA order, whatever the format: a 2x2 texture takes 16
// bytes. Rows start at the bottom, with no flip.
bool Texture2D::LoadRawTextureData(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != pixels_.size() * 4) return false;
    for (std::size_t i = 0; i < pixels_.size(); ++i)
        pixels_[i] = Color32(bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]);
    return true;
}

std::vector<std::uint8_t> Texture2D::GetRawTextureData() const {
    std::vector<std::uint8_t> out(pixels_.size() * 4);
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        out[4 * i] = pixels_[i].r;
        out[4 * i + 1] = pixels_[i].g;
        out[4 * i + 2] = pixels_[i].b;
        out[4 * i + 3] = pixels_[i].a;
    }
    return out;
}

// An empty result means there were no pixels or the encoder failed; partial output is thrown away.
std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<std::uint8_t> out;
    if (pixels_.empty()) return out;
    auto rgba = FlippedRgba(pixels_, width_, height_);
    if (!stbi_write_png_to_func(Append, &out, width_, height_, 4, rgba.data(), width_ * 4)) out.clear();
    return out;
}

std::vector<std::uint8_t> Texture2D::EncodeToJPG(int quality) const {
    std::vector<std::uint8_t> out;
    if (pixels_.empty()) return out;
    auto rgba = FlippedRgba(pixels_, width_, height_);
    // JPEG stores no alpha, so that channel is lost. Quality is held to 1..100.
    if (!stbi_write_jpg_to_func(Append, &out, width_, height_, 4, rgba.data(), std::clamp(quality, 1, 100)))
        out.clear();
    return out;
}

// Copies unscaled from the active target, with `source` in its pixels, rounded to whole numbers.
// Parts outside either texture are skipped pixel by pixel and keep their old values: reading at x
// = -1 to destX 0 leaves column 0 alone and puts source column 0 into column 1.
void Texture2D::ReadPixels(const Rect& source, int destX, int destY, bool) {
    const RenderTexture* from = RenderTexture::GetActive();
    if (!from) {
        Log::Error("Texture2D.ReadPixels: no active render texture");
        return;
    }
    const auto& src = from->pixels32();
    const int sx = static_cast<int>(std::lround(source.x)), sy = static_cast<int>(std::lround(source.y));
    const int w = static_cast<int>(std::lround(source.width)), h = static_cast<int>(std::lround(source.height));
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const int fx = sx + i, fy = sy + j, tx = destX + i, ty = destY + j;
            if (fx < 0 || fy < 0 || fx >= from->width() || fy >= from->height()) continue;
            if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_) continue;
            pixels_[static_cast<std::size_t>(ty) * width_ + tx] = src[static_cast<std::size_t>(fy) * from->width() + fx];
        }
    }
}

}  // namespace engine
