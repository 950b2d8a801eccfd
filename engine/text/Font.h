#pragma once
// A font face from a file (FreeType for outlines and bitmaps, HarfBuzz for
// shaping). Sizes are in ems: multiply by the font size. The vertical
// metrics are the face's typographic ones, so a line of Noto CJK is one em.
// Main thread only (FreeType faces are not shared between threads).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::text {

// One shaped glyph; offsets and advance in ems, cluster = index of the first
// code point it came from.
struct ShapedGlyph {
    std::uint32_t glyph = 0;
    std::uint32_t cluster = 0;
    float xAdvance = 0;
    float xOffset = 0;
    float yOffset = 0;
};

// 8-bit coverage, top row first; left/top = bearing from the pen on the baseline.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<std::uint8_t> pixels;
};

class Font {
public:
    // The collection used when the "fontPath" setting is unset.
    static constexpr const char* kDefaultPath = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

    // faceIndex < 0: in a collection, the first face whose family ends in
    // " SC" (simplified Chinese forms), else face 0. Null (logged) on failure.
    static std::shared_ptr<Font> Load(const std::string& path, int faceIndex = -1);
    // The "fontPath" setting, else kDefaultPath.
    static std::string DefaultPath();
    // Loaded once from DefaultPath(); null (logged once) when it cannot be read.
    static std::shared_ptr<Font> Default();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& familyName() const { return family_; }
    const std::string& path() const { return path_; }
    int faceIndex() const { return faceIndex_; }
    // Above (positive) and below (negative) the baseline; line = ascender - descender + gap.
    float ascender() const { return ascender_; }
    float descender() const { return descender_; }
    float lineHeight() const { return lineHeight_; }

    bool HasGlyph(char32_t c) const;
    // Advance of the code point's own glyph (the missing-glyph box when absent).
    float Advance(char32_t c) const;
    // Shapes a run of one style, left to right.
    std::vector<ShapedGlyph> Shape(std::u32string_view text) const;
    // Renders a glyph at `pixelSize` pixels per em; bold thickens and italic
    // slants the outline. False for an unknown glyph or a failed render.
    bool Rasterize(std::uint32_t glyph, int pixelSize, bool bold, bool italic, GlyphBitmap& out) const;

private:
    Font() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
    std::string family_;
    int faceIndex_ = 0;
    float ascender_ = 0.88f;
    float descender_ = -0.12f;
    float lineHeight_ = 1.0f;
};

}  // namespace engine::text
