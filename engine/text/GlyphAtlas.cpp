/*
 * Caches rendered glyphs and packs their coverage onto pages that can be read as textures. Get
 * looks a glyph up by font, id, size and style; on a miss it rasterizes it, finds room with Place,
 * calls Grow while the last page is too small, and copies the pixels in. Each change to a page
 * moves its version, which pageTexture compares with the version it last converted. Growth keeps
 * pixel positions but changes texture coordinates, so Uv results taken before a Get that grew the
 * page no longer fit it.
 */
#include "engine/text/GlyphAtlas.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/text/Font.h"

namespace engine::text {

// Sizes are at least 16 and the maximum is never below the initial size: 512 with a maximum of 256
// gives 512 for both.
GlyphAtlas::GlyphAtlas(int initialPageSize, int maxPageSize, int padding)
    : initialSize_(std::max(16, initialPageSize)),
      maxSize_(std::max(std::max(16, initialPageSize), maxPageSize)),
      padding_(std::max(0, padding)) {}

// Pointers returned by Get dangle after this, so callers compare generation() before using stored
// ones.
void GlyphAtlas::Clear() {
    glyphs_.clear();
    pages_.clear();
    ++generation_;
}

const AtlasGlyph* GlyphAtlas::Get(const Font& font, std::uint32_t glyph, int pixelSize, bool bold, bool italic) {
    // Bold is bit 1 and italic bit 2, so the four styles of a glyph are separate entries.
    const Key key{&font, glyph, pixelSize, (bold ? 1 : 0) | (italic ? 2 : 0)};
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;

    GlyphBitmap bm;
    // Failures are not cached; the same request rasterizes again next time.
    if (!font.Rasterize(glyph, pixelSize, bold, italic, bm)) return nullptr;
    AtlasGlyph g;
    g.width = bm.width;
    g.height = bm.height;
    g.left = bm.left;
    g.top = bm.top;
    g.pixelSize = pixelSize;
    // A blank glyph takes no space and leaves the page versions alone, but is still cached for its
    // key.
    if (bm.width > 0 && bm.height > 0) {
        const int w = bm.width + padding_, h = bm.height + padding_;
        if (w + padding_ > maxSize_ || h + padding_ > maxSize_) return nullptr;
        int x = 0, y = 0;
        bool placed = false;
        // Only the last page takes new glyphs; older ones are full.
        if (!pages_.empty()) {
            // Place leaves the page unchanged when it fails, so it can be retried after each
            // doubling until the page reaches the maximum size.
            Page& last = pages_.back();
            while (!(placed = Place(last, w, h, x, y)) && last.size < maxSize_) Grow(last);
        }
        if (!placed) {
            Page p;
            p.size = initialSize_;
            p.pixels.assign(static_cast<std::size_t>(p.size) * static_cast<std::size_t>(p.size), 0);
            pages_.push_back(std::move(p));
            Page& last = pages_.back();
            while (!(placed = Place(last, w, h, x, y)) && last.size < maxSize_) Grow(last);
            if (!placed) return nullptr;
        }
        Page& page = pages_.back();
        g.page = static_cast<int>(pages_.size()) - 1;
        g.x = x;
        g.y = y;
        for (int row = 0; row < bm.height; ++row)
            std::memcpy(page.pixels.data() + static_cast<std::size_t>(y + row) * static_cast<std::size_t>(page.size) +
                            static_cast<std::size_t>(x),
                        bm.pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(bm.width),
                        static_cast<std::size_t>(bm.width));
        ++page.version;
    }
    // Map nodes do not move on insertion, so this pointer stays valid while other glyphs are
    // added, until Clear.
    return &glyphs_.emplace(key, g).first->second;
}

// Here w and h already include padding on the right and bottom. With padding 1, an 8 by 10 glyph
// arrives as 9 by 11 and lands at (1, 1) on an empty page; the next on that shelf starts at x =
// 10, and a new shelf would start at y = 12.
bool GlyphAtlas::Place(Page& page, int w, int h, int& x, int& y) {
    // The lowest shelf that is tall enough and not much taller.
    Shelf* best = nullptr;
    for (Shelf& s : page.shelves) {
        // The upper limit stops small glyphs from wasting tall shelves: for h = 10, shelves of
        // height 10 to 17 qualify.
        if (s.height < h || s.height > h + h / 2 + 2 || s.x + w + padding_ > page.size) continue;
        if (!best || s.height < best->height) best = &s;
    }
    if (!best) {
        const int top = page.shelves.empty() ? padding_ : page.shelves.back().y + page.shelves.back().height;
        if (top + h + padding_ > page.size || w + 2 * padding_ > page.size) return false;
        page.shelves.push_back({top, h, padding_});
        best = &page.shelves.back();
    }
    x = best->x;
    y = best->y;
    best->x += w;
    return true;
}

void GlyphAtlas::Grow(Page& page) {
    const int old = page.size;
    // The last step may be less than a doubling: with a maximum of 1000, a page of 300 goes to 600
    // and then 1000.
    const int size = std::min(maxSize_, old * 2);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
    // Rows keep their index and left edge, so existing shelves and glyph positions remain valid
    // and the new room lies to the right and below.
    for (int row = 0; row < old; ++row)
        std::memcpy(pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(size),
                    page.pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(old),
                    static_cast<std::size_t>(old));
    page.pixels = std::move(pixels);
    page.size = size;
    ++page.version;
}

std::shared_ptr<Texture2D> GlyphAtlas::pageTexture(int index) {
    if (index < 0 || index >= pageCount()) return nullptr;
    Page& page = pages_[static_cast<std::size_t>(index)];
    // textureVersion starts at -1, so a new page never passes for converted.
    if (page.textureVersion == page.version && page.texture) return page.texture;
    if (!page.texture) {
        page.texture = std::make_shared<Texture2D>(page.size, page.size, TextureFormat::RGBA32, false);
        page.texture->name = "Glyph atlas " + std::to_string(index);
        page.texture->wrapMode = TextureWrapMode::Clamp;
        page.texture->filterMode = FilterMode::Bilinear;
    } else if (page.texture->width() != page.size) {
        // The same Texture2D object is resized, so holders of the pointer see the grown page.
        page.texture->Reinitialize(page.size, page.size);
    }
    const std::size_t n = static_cast<std::size_t>(page.size);
    std::vector<Color32> px(n * n);
    for (std::size_t row = 0; row < n; ++row) {
        const std::uint8_t* src = page.pixels.data() + row * n;
        // The page has its top row first and the texture its bottom row first: with 256 rows, row
        // 0 goes to row 255.
        Color32* dst = px.data() + (n - 1 - row) * n;
        for (std::size_t x = 0; x < n; ++x) dst[x] = Color32(255, 255, 255, src[x]);
    }
    page.texture->SetPixels32(std::move(px));
    page.texture->Apply(false);
    page.textureVersion = page.version;
    return page.texture;
}

Rect GlyphAtlas::Uv(const AtlasGlyph& g) const {
    if (g.page < 0 || g.page >= pageCount()) return {};
    const float s = static_cast<float>(pages_[static_cast<std::size_t>(g.page)].size);
    // The glyph's bottom edge gives the lower v. On a 256 page, y = 1 and height 10 give v = 1 -
    // 11/256 = 245/256, and the top edge is at 255/256.
    return {static_cast<float>(g.x) / s, 1.0f - static_cast<float>(g.y + g.height) / s, static_cast<float>(g.width) / s,
            static_cast<float>(g.height) / s};
}

}  // namespace engine::text
