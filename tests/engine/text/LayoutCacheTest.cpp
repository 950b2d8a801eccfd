/*
 * Checks that the layout cache builds a text once per set of settings and keeps its stored uvs
 * right while the atlas changes underneath. The tests watch `builds()`, which rises by one for a
 * fresh layout and stays put for a cached one.
 */
#include <gtest/gtest.h>

#include "engine/text/Font.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayoutCache.h"

using namespace engine;
using namespace engine::text;

namespace {

TEST(LayoutCache, ShapesUnchangedTextsOnceAndFollowsGrowingPages) {
    auto font = Font::Default();
    ASSERT_NE(font, nullptr);
    GlyphAtlas atlas(64, 512);
    TextLayoutCache cache;
    TextLayoutSettings s;
    s.fontSize = 20;
    s.extents = {200, 100};

    const TextLayout& first = cache.Get("学员", s, *font, atlas);
    ASSERT_EQ(first.quads.size(), 2u);
    cache.Get("学员", s, *font, atlas);
    EXPECT_EQ(cache.builds(), 1);

    // Colour counts towards the match, so a changed alpha costs a build, as does the longer text
    // after it.
    TextLayoutSettings moved = s;
    moved.color.a = 0.5f;
    cache.Get("学员", moved, *font, atlas);
    cache.Get("学员车", s, *font, atlas);
    EXPECT_EQ(cache.builds(), 3);

    // Enough new glyphs to double the page: the cached uvs follow.
    const Rect before = cache.Get("学员", s, *font, atlas).quads[0].uv;
    cache.Get("训练场地倒车入库侧方停车直角转弯曲线行驶坡道定点起步", s, *font, atlas);
    ASSERT_GT(atlas.pageSize(0), 64);
    const TextLayout& again = cache.Get("学员", s, *font, atlas);
    EXPECT_EQ(cache.builds(), 4);
    EXPECT_EQ(again.quads[0].uv, atlas.Uv(*again.quads[0].glyph));
    // The uvs are fractions of the page, so doubling its side halves them.
    EXPECT_NEAR(again.quads[0].uv.width * 2, before.width, 1e-6f);

    atlas.Clear();  // glyph pointers are gone: everything is laid out again
    cache.Get("学员", s, *font, atlas);
    EXPECT_EQ(cache.builds(), 5);
}

}  // namespace
