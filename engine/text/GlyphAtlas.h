#pragma once
// Rendered glyphs packed on square 8-bit pages (rows on shelves). A full
// page doubles up to maxPageSize, then a new page opens. Each page also
// reads as a Texture2D (white, coverage in alpha) that is refreshed and
// Apply'd when glyphs were added, so a renderer uploads it when its
// version moves.
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/render/Texture2D.h"

namespace engine::text {

class Font;

struct AtlasGlyph {
    int page = 0;
    int x = 0, y = 0;           // top-left pixel on the page (row 0 at the top)
    int width = 0, height = 0;  // 0 for blank glyphs (spaces)
    int left = 0, top = 0;      // bearings in pixels from the pen on the baseline
    int pixelSize = 0;
};

class GlyphAtlas {
public:
    explicit GlyphAtlas(int initialPageSize = 256, int maxPageSize = 2048, int padding = 1);

    // The glyph, rendered and packed on first use; null when the font cannot
    // render it or it is larger than a page.
    const AtlasGlyph* Get(const Font& font, std::uint32_t glyph, int pixelSize, bool bold, bool italic);

    int pageCount() const { return static_cast<int>(pages_.size()); }
    int pageSize(int page) const { return pages_[static_cast<std::size_t>(page)].size; }
    // R8 coverage, top row first, pageSize² bytes.
    const std::vector<std::uint8_t>& pagePixels(int page) const { return pages_[static_cast<std::size_t>(page)].pixels; }
    // Moves whenever the page's pixels or size change.
    int pageVersion(int page) const { return pages_[static_cast<std::size_t>(page)].version; }
    // The page as a texture (bottom row first, as textures are kept).
    std::shared_ptr<Texture2D> pageTexture(int page);
    // Texture coordinates of a packed glyph (v up).
    Rect Uv(const AtlasGlyph& g) const;
    int glyphCount() const { return static_cast<int>(glyphs_.size()); }

    // Drops every glyph and page; generation() moves so cached layouts know.
    void Clear();
    int generation() const { return generation_; }

private:
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    struct Page {
        int size = 0;
        std::vector<std::uint8_t> pixels;
        std::vector<Shelf> shelves;
        int version = 0;
        int textureVersion = -1;
        std::shared_ptr<Texture2D> texture;
    };
    bool Place(Page& page, int w, int h, int& x, int& y);
    void Grow(Page& page);

    using Key = std::tuple<const Font*, std::uint32_t, int, int>;
    std::map<Key, AtlasGlyph> glyphs_;
    std::vector<Page> pages_;
    int initialSize_;
    int maxSize_;
    int padding_;
    int generation_ = 0;
};

}  // namespace engine::text
