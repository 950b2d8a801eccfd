/*
 * Tests text from font to texture: shaping characters into glyph ids, rasterizing those ids into
 * coverage bitmaps, and packing the bitmaps into atlas pages. The atlas test rasterizes each glyph
 * again and compares it with the page, so growth and new pages must not disturb what was placed
 * earlier. It then follows one glyph into the page's texture, where rows run the other way up.
 * Apart from the missing-file test, all of them need the default font to be installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/app/Log.h"
#include "engine/text/Font.h"
#include "engine/text/GlyphAtlas.h"

using namespace engine;
using namespace engine::text;

namespace {

class FontTest : public testing::Test {
protected:
    // The font is loaded here and not in a constructor because ASSERT needs a function it can
    // return from, and a fatal failure in SetUp skips the test body.
    void SetUp() override {
        font = Font::Default();
        ASSERT_NE(font, nullptr) << "the CJK font collection is missing: " << Font::DefaultPath();
    }
    std::shared_ptr<Font> font;
};

TEST_F(FontTest, PicksTheSimplifiedChineseFaceWithOneEmLines) {
    EXPECT_EQ(font->familyName(), "Noto Sans CJK SC");
    // Metrics are in ems, so a line height of 1 scales directly with the font size.
    EXPECT_NEAR(font->lineHeight(), 1.0f, 1e-4f);
    EXPECT_NEAR(font->ascender() - font->descender(), font->lineHeight(), 1e-4f);
    EXPECT_GT(font->ascender(), 0.5f);
    EXPECT_TRUE(font->HasGlyph(U'中'));
    EXPECT_TRUE(font->HasGlyph(U'A'));
    EXPECT_FALSE(font->HasGlyph(U'\U0010FFFD'));
}

TEST_F(FontTest, ShapesLatinAndChineseInOneRun) {
    const std::u32string text = U"Car 学员中";
    const auto glyphs = font->Shape(text);
    ASSERT_EQ(glyphs.size(), text.size());
    std::set<std::uint32_t> ids;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        // The cluster is the character's index in the UTF-32 text. It matches the glyph index here
        // because nothing is merged or reordered.
        EXPECT_EQ(glyphs[i].cluster, i);
        // Glyph id 0 is the font's placeholder for characters it lacks.
        EXPECT_NE(glyphs[i].glyph, 0u) << "missing glyph at " << i;
        ids.insert(glyphs[i].glyph);
    }
    EXPECT_EQ(ids.size(), text.size());  // every character its own glyph
    // Han characters are one em; Latin letters narrower, and not all alike.
    for (std::size_t i = 4; i < 7; ++i) EXPECT_NEAR(glyphs[i].xAdvance, 1.0f, 1e-3f);
    EXPECT_LT(glyphs[0].xAdvance, 0.9f);
    EXPECT_NE(glyphs[0].xAdvance, glyphs[2].xAdvance);  // 'C' vs 'r'
    // Shaping may adjust spacing between neighbours, so the advance is compared loosely with that
    // of the letter alone.
    EXPECT_NEAR(glyphs[0].xAdvance, font->Advance(U'C'), 0.05f);
}

TEST_F(FontTest, RasterizesAtTheAskedSizeWithStyles) {
    const std::uint32_t g = font->Shape(U"国")[0].glyph;
    GlyphBitmap plain, bold, big;
    ASSERT_TRUE(font->Rasterize(g, 32, false, false, plain));
    ASSERT_TRUE(font->Rasterize(g, 32, true, false, bold));
    ASSERT_TRUE(font->Rasterize(g, 64, false, false, big));
    EXPECT_GT(plain.width, 20);
    EXPECT_LE(plain.width, 34);
    // Twice the size should give twice the height; the 3 pixels allow for rounding to whole pixels
    // at both sizes.
    EXPECT_NEAR(big.height, plain.height * 2, 3);
    // Sums coverage over the bitmap, so bold is recognised by at least a tenth more ink and not by
    // its outline.
    auto ink = [](const GlyphBitmap& b) {
        long s = 0;
        for (auto p : b.pixels) s += p;
        return s;
    };
    EXPECT_GT(ink(bold), ink(plain) * 11 / 10);
    GlyphBitmap none;
    EXPECT_FALSE(font->Rasterize(0xFFFFFF, 32, false, false, none));
}

TEST_F(FontTest, AtlasGrowsThenPagesAndKeepsEveryGlyphWhereItSays) {
    // Pages start at 32 pixels and may grow to 64, small enough for these glyphs to force both
    // growth and further pages.
    GlyphAtlas atlas(32, 64, 1);
    const std::u32string chars = U"训练场地学员教练车辆考试科目倒车入库侧方停车直角转弯曲线行驶坡道定点";
    std::vector<std::uint32_t> ids;
    // Some characters repeat, such as 车. Repeats must go, because the atlas returns the same entry
    // for them: the glyph count would not match and an entry would seem to overlap itself.
    for (auto g : font->Shape(chars))
        if (std::find(ids.begin(), ids.end(), g.glyph) == ids.end()) ids.push_back(g.glyph);
    ASSERT_GT(ids.size(), 25u);
    std::vector<const AtlasGlyph*> placed;
    for (auto id : ids) {
        // The pointers are kept while more glyphs are added and pages grow, so entries must stay
        // at a fixed address.
        const AtlasGlyph* g = atlas.Get(*font, id, 20, false, false);
        ASSERT_NE(g, nullptr);
        placed.push_back(g);
    }
    EXPECT_GT(atlas.pageCount(), 1);
    EXPECT_EQ(atlas.pageSize(0), 64);
    EXPECT_EQ(atlas.glyphCount(), static_cast<int>(ids.size()));
    // A second request is the same entry, not a new raster.
    EXPECT_EQ(atlas.Get(*font, ids[0], 20, false, false), placed[0]);
    // Style is part of the key, so bold gets an entry of its own. This adds a glyph, which is why
    // the count is checked before it.
    EXPECT_NE(atlas.Get(*font, ids[0], 20, true, false), placed[0]);

    for (std::size_t k = 0; k < ids.size(); ++k) {
        const AtlasGlyph& g = *placed[k];
        GlyphBitmap bm;
        ASSERT_TRUE(font->Rasterize(ids[k], 20, false, false, bm));
        // Pages are square with one byte per pixel, so the page size is also the row stride in the
        // comparison below.
        const auto& page = atlas.pagePixels(g.page);
        const int size = atlas.pageSize(g.page);
        for (int y = 0; y < bm.height; ++y)
            ASSERT_EQ(std::memcmp(page.data() + (g.y + y) * size + g.x, bm.pixels.data() + y * bm.width,
                                  static_cast<std::size_t>(bm.width)),
                      0)
                << "glyph " << k << " row " << y;
        // No two glyphs on one page overlap.
        for (std::size_t j = 0; j < k; ++j) {
            const AtlasGlyph& o = *placed[j];
            if (o.page != g.page) continue;
            // Two rectangles are apart if one lies wholly to one side of the other; touching edges
            // count as apart.
            const bool apart = g.x >= o.x + o.width || o.x >= g.x + g.width || g.y >= o.y + o.height ||
                               o.y >= g.y + g.height;
            EXPECT_TRUE(apart) << k << " overlaps " << j;
        }
    }

    // The texture view: uv points at the glyph's coverage, rows bottom first.
    const AtlasGlyph& g = *placed[0];
    auto tex = atlas.pageTexture(g.page);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), atlas.pageSize(g.page));
    const Rect uv = atlas.Uv(g);
    const int size = atlas.pageSize(g.page);
    int checked = 0;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            const int tx = static_cast<int>(uv.x * size) + x;
            // Page rows run from the top and texture rows from the bottom, so the glyph's row y is
            // counted down from its top: with height 18, row 0 is 17 rows above the bottom edge.
            const int ty = static_cast<int>(uv.y * size) + (g.height - 1 - y);
            const auto cov = atlas.pagePixels(g.page)[static_cast<std::size_t>((g.y + y) * size + g.x + x)];
            ASSERT_EQ(tex->GetPixels32()[static_cast<std::size_t>(ty * size + tx)].a, cov);
            checked += cov > 0;
        }
    // Guards against an empty pass: comparing nothing but blank pixels would prove little.
    EXPECT_GT(checked, 10);

    // A new glyph on a page moves that page's texture version.
    const int last = atlas.pageCount() - 1;
    // Fetching the texture first brings it up to date, so a later rise in version can come only
    // from the new glyph.
    const int before = atlas.pageTexture(last)->version();
    const AtlasGlyph* added = atlas.Get(*font, font->Shape(U"龙")[0].glyph, 20, false, false);
    ASSERT_NE(added, nullptr);
    // The glyph may have opened a new page, in which case this page has no reason to change.
    if (added->page == last) {
        EXPECT_GT(atlas.pageTexture(last)->version(), before);
    }
    const int settled = atlas.pageTexture(last)->version();
    EXPECT_EQ(atlas.pageTexture(last)->version(), settled);  // nothing new: not applied again
}

TEST_F(FontTest, AtlasRefusesAGlyphLargerThanAPage) {
    GlyphAtlas atlas(32, 32, 1);
    EXPECT_EQ(atlas.Get(*font, font->Shape(U"国")[0].glyph, 64, false, false), nullptr);
    // The same atlas still accepts a glyph that fits, so a refusal does not leave it unusable.
    EXPECT_NE(atlas.Get(*font, font->Shape(U"国")[0].glyph, 16, false, false), nullptr);
}

// Uses no fixture, so it runs even where the default font is missing; it therefore switches stderr
// logging off and on itself.
TEST(FontLoad, MissingFileIsNullAndLogged) {
    Log::SetStderr(false);
    LogCapture log;
    EXPECT_EQ(Font::Load("/nonexistent/font.ttc"), nullptr);
    EXPECT_TRUE(log.Contains("font: cannot open /nonexistent/font.ttc"));
    Log::SetStderr(true);
}

}  // namespace
