/*
 * Checks text layout from three sides: where lines break and sit, how rich text tags change
 * glyphs, and whether the UI's own measurement agrees. Most tests build a `TextLayout` through the
 * fixture and compare its lines and quads with hand-worked numbers, usually at font size 20, where
 * a Han character advances 20 units. Agreement is tested by installing a `FontMetrics` in
 * `TextGenerator` and measuring the same text in the same box. That provider is static state
 * shared between tests, so it has to be removed after each one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/text/Font.h"
#include "engine/text/FontMetrics.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/RichText.h"
#include "engine/text/TextLayout.h"
#include "engine/text/TextMeshLayout.h"
#include "engine/ui/TextGenerator.h"

using namespace engine;
using namespace engine::text;

namespace {

class LayoutFixture : public testing::Test {
protected:
    void SetUp() override {
        font = Font::Default();
        ASSERT_NE(font, nullptr);
    }
    // The metrics provider outlives a test. Left installed, it would break the test that begins by
    // expecting the fixed half-em widths.
    void TearDown() override { TextGenerator::SetMetrics(nullptr); }
    TextLayout Lay(std::string_view text, TextLayoutSettings s) { return TextLayout::Build(text, s, *font, atlas); }
    // Tests that want no box pass zero extents and turn off both wrap and truncate themselves,
    // since a box of no size would otherwise limit the text.
    static TextLayoutSettings Box(float w, float h, float size = 20) {
        TextLayoutSettings s;
        s.fontSize = size;
        s.extents = {w, h};
        return s;
    }
    std::shared_ptr<Font> font;
    GlyphAtlas atlas;
};

// Line breaks agree with the UI's measurement once it measures with the font.
struct BreakCase {
    const char* text;
    float width;
    // Counted in characters of the source string, not bytes or glyphs, so tags, spaces and line
    // breaks all use up indices.
    std::vector<std::pair<int, int>> lines;  // start, count
};

class LineBreaks : public LayoutFixture, public testing::WithParamInterface<BreakCase> {};

TEST_P(LineBreaks, MatchTheMeasurementWithTheSameFont) {
    const BreakCase& c = GetParam();
    // A height of 1000 keeps truncation out of the way, so just the width decides the lines.
    TextLayoutSettings s = Box(c.width, 1000);
    const TextLayout layout = Lay(c.text, s);
    ASSERT_EQ(layout.lines.size(), c.lines.size()) << c.text;
    for (std::size_t k = 0; k < c.lines.size(); ++k) {
        EXPECT_EQ(layout.lines[k].start, c.lines[k].first) << c.text << " line " << k;
        EXPECT_EQ(layout.lines[k].count, c.lines[k].second) << c.text << " line " << k;
        EXPECT_LE(layout.lines[k].width, c.width + 0.01f) << c.text << " line " << k;
    }
    // Must come before `Populate`: the generator would otherwise measure with its fixed metric and
    // break Latin text elsewhere.
    TextGenerator::SetMetrics(std::make_shared<FontMetrics>(font));
    TextGenerator g;
    TextGenerationSettings gs;
    gs.fontSize = 20;
    gs.generationExtents = {c.width, 1000};
    g.Populate(c.text, gs);
    ASSERT_EQ(g.lineCount(), static_cast<int>(c.lines.size())) << c.text;
    for (std::size_t k = 0; k < c.lines.size(); ++k) {
        EXPECT_EQ(g.lines()[k].startCharIdx, c.lines[k].first) << c.text;
        EXPECT_NEAR(g.lines()[k].width, layout.lines[k].width, 0.5f) << c.text;
    }
}

// At 20 units a Han character, width 65 holds three (60) but not four (80). In the second text the
// space at index 8 stays on the first line, giving it 9 characters. In the last, the opening tag's
// 15 characters, two Han and the closing tag's 8 make 25, yet the line measures just 40 of its 41
// units.
INSTANTIATE_TEST_SUITE_P(Texts, LineBreaks, testing::Values(
    BreakCase{"训练场地学员", 65, {{0, 3}, {3, 3}}},                 // three Han characters a line
    BreakCase{"教练 Zhang Wei 上车", 125, {{0, 9}, {9, 6}}},         // after the last space that fits
    BreakCase{"学员ABCDEFGHIJ", 80, {{0, 2}, {2, 6}, {8, 4}}},       // before a Han boundary, then mid-word
    BreakCase{"一\n二三", 500, {{0, 2}, {2, 2}}},                     // explicit break counts in its line
    BreakCase{"<color=#ff0000>红色</color>字", 41, {{0, 25}, {25, 1}}}));  // tags take no width

TEST_F(LayoutFixture, RichTextColoursEachGlyphAndTagsTakeNoWidth) {
    TextLayoutSettings s = Box(0, 0);
    s.wrap = s.truncate = false;
    s.color = Color(0.2f, 0.2f, 0.2f, 0.5f);
    const TextLayout tagged = Lay("速<color=#ff0000>度</color>快<color=#00ff0080>慢</color>", s);
    const TextLayout plain = Lay("速度快慢", s);
    ASSERT_EQ(tagged.quads.size(), 4u);
    EXPECT_NEAR(tagged.lines[0].width, plain.lines[0].width, 1e-3f);
    // A tag replaces red, green and blue but multiplies its alpha with the base alpha. Plain
    // `#ff0000` counts as alpha 1 and ends at 0.5; the `80` in the third tag is 128 of 255, so
    // that glyph ends near 0.251.
    const Color want[] = {{0.2f, 0.2f, 0.2f, 0.5f}, {1, 0, 0, 0.5f}, {0.2f, 0.2f, 0.2f, 0.5f}, {0, 1, 0, 0.5f * 128 / 255}};
    for (int k = 0; k < 4; ++k) {
        const Color& c = tagged.quads[static_cast<std::size_t>(k)].color;
        EXPECT_NEAR(c.r, want[k].r, 1e-3f) << k;
        EXPECT_NEAR(c.g, want[k].g, 1e-3f) << k;
        EXPECT_NEAR(c.a, want[k].a, 1e-3f) << k;
        EXPECT_NEAR(tagged.quads[static_cast<std::size_t>(k)].rect.x, plain.quads[static_cast<std::size_t>(k)].rect.x, 1e-3f);
    }
    // Rich text off: the tags are text.
    s.richText = false;
    // As plain text the string has eight visible characters; with tags read it would give a single
    // quad for the x.
    EXPECT_GT(Lay("<b>x</b>", s).quads.size(), 3u);
}

struct ColorCase {
    // UTF-32, the form `ParseColor` is called with here.
    const char32_t* value;
    bool ok;
    // Compared just when `ok` is true; rejected values leave it at its default.
    Color color;
};
class TagColours : public testing::TestWithParam<ColorCase> {};
TEST_P(TagColours, Parse) {
    const auto c = RichText::ParseColor(GetParam().value);
    ASSERT_EQ(c.has_value(), GetParam().ok);
    // A rejected value has no colour to read, and the assertion above has already confirmed that
    // this was expected.
    if (!c) return;
    EXPECT_NEAR(c->r, GetParam().color.r, 1e-3f);
    EXPECT_NEAR(c->g, GetParam().color.g, 1e-3f);
    EXPECT_NEAR(c->b, GetParam().color.b, 1e-3f);
    EXPECT_NEAR(c->a, GetParam().color.a, 1e-3f);
}
// Accepted are six digits (alpha becomes 1), eight digits with alpha last, three digits each
// doubled (`f` reads as `ff`), a quoted value and a colour name. Five digits, a digit outside hex
// and a name with extra letters are rejected rather than partly read. The `80` pairs are 128, so
// they come out at about 0.502.
INSTANTIATE_TEST_SUITE_P(Values, TagColours, testing::Values(
    ColorCase{U"#FF8000", true, {1, 128 / 255.0f, 0, 1}},
    ColorCase{U"#00ff0080", true, {0, 1, 0, 128 / 255.0f}},
    ColorCase{U"#f00", true, {1, 0, 0, 1}},
    ColorCase{U"\"#0000ff\"", true, {0, 0, 1, 1}},
    ColorCase{U"red", true, {1, 0, 0, 1}},
    ColorCase{U"#12345", false, {}},
    ColorCase{U"#gg0000", false, {}},
    ColorCase{U"reddish", false, {}}));

TEST_F(LayoutFixture, SizeAndBoldTagsChangeTheGlyphs) {
    TextLayoutSettings s = Box(0, 0);
    s.wrap = s.truncate = false;
    const TextLayout t = Lay("国<size=40>国</size><b>国</b>", s);
    ASSERT_EQ(t.quads.size(), 3u);
    // Compares ink heights, which come from two separate rasters, so the doubling is held to
    // within 1.5 units rather than exactly.
    EXPECT_NEAR(t.quads[1].rect.height, t.quads[0].rect.height * 2, 1.5f);
    EXPECT_NE(t.quads[2].glyph, t.quads[0].glyph);  // its own bold raster
    // Advances add up across sizes on one line: 20, then 40 for the size tag, then 20 again, since
    // bold does not widen the Han advance.
    EXPECT_NEAR(t.lines[0].width, 20 + 40 + 20, 0.1f);
}

TEST_F(LayoutFixture, AlignmentPlacesLinesInTheBox) {
    // `x` is the line's left edge and `top` its upper edge. The spare width is 100 - 40 = 60, so
    // centre starts at 30 and right at 60. The spare height is 60 - 20 = 40, so middle starts at
    // -20 and lower at -40.
    struct Case { TextAnchor anchor; float x; float top; };
    // One 40-wide line ("中文" at 20) in a 100 x 60 box; y runs down from the top edge.
    const Case cases[] = {{TextAnchor::UpperLeft, 0, 0},     {TextAnchor::UpperRight, 60, 0},
                          {TextAnchor::MiddleCenter, 30, -20}, {TextAnchor::LowerCenter, 30, -40},
                          {TextAnchor::LowerRight, 60, -40}};
    for (const Case& c : cases) {
        TextLayoutSettings s = Box(100, 60);
        s.anchor = c.anchor;
        const TextLayout t = Lay("中文", s);
        ASSERT_EQ(t.lines.size(), 1u);
        EXPECT_NEAR(t.lines[0].x, c.x, 0.01f) << static_cast<int>(c.anchor);
        // The baseline lies one ascender below the line's top, and y falls downwards, hence the
        // subtraction.
        EXPECT_NEAR(t.lines[0].baseline, c.top - font->ascender() * 20, 0.01f) << static_cast<int>(c.anchor);
        ASSERT_EQ(t.quads.size(), 2u);
        // Ink sits inside its line box.
        for (const auto& q : t.quads) {
            // The line is 40 wide and 20 high; each bound allows the ink one unit beyond it.
            EXPECT_GE(q.rect.x, c.x - 1);
            EXPECT_LE(q.rect.xMax(), c.x + 41);
            EXPECT_LE(q.rect.yMax(), c.top + 1);
            EXPECT_GE(q.rect.yMin(), c.top - 21);
        }
    }
}

TEST_F(LayoutFixture, TruncationKeepsWholeLinesAsTheMeasurementDoes) {
    const char* text = "一二三四五六七八九十";
    TextLayoutSettings s = Box(60, 50);  // three a line, two whole lines fit
    const TextLayout t = Lay(text, s);
    // Three characters fit in 60 units and two 20-unit lines in 50; a third line would need 60.
    // Lines three and four are dropped whole, leaving 6 of the 10 characters and a height of 40.
    EXPECT_EQ(t.characterCountVisible, 6);
    EXPECT_EQ(t.quads.size(), 6u);
    EXPECT_NEAR(t.size.y, 40, 1e-3f);
    TextGenerator::SetMetrics(std::make_shared<FontMetrics>(font));
    TextGenerator g;
    TextGenerationSettings gs;
    gs.fontSize = 20;
    gs.generationExtents = {60, 50};
    g.Populate(text, gs);
    EXPECT_EQ(g.characterCountVisible(), t.characterCountVisible);
}

TEST_F(LayoutFixture, RasterFollowsThePixelScale) {
    TextLayoutSettings s = Box(0, 0);
    s.wrap = s.truncate = false;
    const TextLayout one = Lay("国", s);
    // The raster is picked by size in pixels, 20 × 2 = 40, so the second layout gets another glyph
    // while its quad stays the same size in units.
    s.pixelsPerUnit = 2;
    const TextLayout two = Lay("国", s);
    ASSERT_EQ(one.quads.size(), 1u);
    ASSERT_EQ(two.quads.size(), 1u);
    EXPECT_NE(one.quads[0].glyph, two.quads[0].glyph);
    EXPECT_EQ(two.quads[0].glyph->pixelSize, 40);
    EXPECT_NEAR(two.quads[0].rect.width, one.quads[0].rect.width, 1.0f);  // same size in units
}

TEST_F(LayoutFixture, MetricsProviderReplacesTheFixedMetricUntilRemoved) {
    TextGenerationSettings gs;
    gs.fontSize = 20;
    TextGenerator g;
    // Needs the provider to be absent at the start, which the fixture's `TearDown` secures. Two
    // characters at half of 20 give 20 whatever the letters are.
    EXPECT_FLOAT_EQ(g.GetPreferredWidth("iW", gs), 20);  // fixed: half an em each
    EXPECT_FLOAT_EQ(TextGenerator::LineHeight(gs), 20);

    TextGenerator::SetMetrics(std::make_shared<FontMetrics>(font));
    EXPECT_NEAR(TextGenerator::Advance(U'中', 20), 20, 0.01f);
    EXPECT_LT(TextGenerator::Advance(U'i', 20), TextGenerator::Advance(U'W', 20));
    EXPECT_NEAR(g.GetPreferredWidth("iW", gs), (font->Advance(U'i') + font->Advance(U'W')) * 20, 0.01f);
    EXPECT_NEAR(TextGenerator::LineHeight(gs), font->lineHeight() * 20, 0.01f);

    TextGenerator::SetMetrics(nullptr);
    EXPECT_FLOAT_EQ(g.GetPreferredWidth("iW", gs), 20);
}

TEST_F(LayoutFixture, TextMeshScalesWithCharacterSizeAndCentresOnItsAnchor) {
    TextMesh mesh;
    mesh.text = "粤B1234";
    mesh.anchor = TextAnchor::MiddleCenter;
    mesh.alignment = TextAlignment::Center;
    mesh.color = Color::red;
    const TextLayout one = TextMeshLayout::Build(mesh, *font, atlas);
    mesh.characterSize = 0.5f;
    mesh.fontSize = 40;
    // The same mesh is built again after the change, so the two layouts differ by scale alone: 2.0
    // against 1.0 per line, which is why the width doubles too.
    const TextLayout two = TextMeshLayout::Build(mesh, *font, atlas);
    ASSERT_EQ(one.quads.size(), 6u);
    ASSERT_EQ(two.quads.size(), 6u);
    EXPECT_NEAR(one.lineHeight, 1.0f, 1e-3f);  // fontSize 0: one unit an em
    EXPECT_NEAR(two.lineHeight, 2.0f, 1e-3f);  // 0.5 × 40 / 10
    EXPECT_NEAR(one.lines[0].x, -one.size.x / 2, 1e-3f);
    EXPECT_NEAR(one.size.x * 2, two.size.x, 1e-3f);
    float minY = 1e9f, maxY = -1e9f;
    for (const auto& q : one.quads) {
        minY = std::min(minY, q.rect.yMin());
        maxY = std::max(maxY, q.rect.yMax());
        EXPECT_EQ(q.color.r, 1.0f);
        // Character size scales the quads and leaves the raster at its fixed pixel size.
        EXPECT_EQ(q.glyph->pixelSize, TextMeshLayout::kRasterSize);
    }
    // The sum is twice the height of the ink's centre, so 0.35 lets that centre lie up to 0.175
    // units off the anchor.
    EXPECT_NEAR(minY + maxY, 0.0f, 0.35f);  // ink around the anchor
}

}  // namespace
