/*
 * Turns UTF-8 text into positioned glyph quads in passes: decode, resolve tags into styled
 * characters, shape runs, break lines, place the visible block, emit quads. The passes meet
 * through source code point indices. Advances, pen positions and line numbers are arrays over the
 * decoded text, and a glyph finds its own through its styled character's index. Removed tags
 * therefore keep their slots with zero advance. Shaping has to come before line breaking, which
 * reads the advances, and texture coordinates are read once the atlas has received every glyph.
 */
#include "engine/text/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/text/Font.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/RichText.h"
#include "engine/ui/TextGenerator.h"

namespace engine::text {

namespace {

struct PlacedGlyph {
    std::uint32_t glyph = 0;
    int styled = 0;        // index into the styled characters
    float clusterX = 0;    // from the cluster's pen position
    float yOffset = 0;
};

float Column(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperCenter:
        case TextAnchor::MiddleCenter:
        case TextAnchor::LowerCenter: return 0.5f;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight: return 1.0f;
        default: return 0.0f;
    }
}

float Row(TextAnchor a) {
    switch (a) {
        case TextAnchor::MiddleLeft:
        case TextAnchor::MiddleCenter:
        case TextAnchor::MiddleRight: return 0.5f;
        case TextAnchor::LowerLeft:
        case TextAnchor::LowerCenter:
        case TextAnchor::LowerRight: return 1.0f;
        default: return 0.0f;
    }
}

// The index test ends a run wherever a tag was removed, even if the style is equal on both sides:
// characters at source indices 3 and 8 are shaped apart.
bool SameRun(const StyledChar& a, const StyledChar& b) {
    return a.bold == b.bold && a.italic == b.italic && a.size == b.size && a.index + 1 == b.index;
}

}  // namespace

TextLayout TextLayout::Build(std::string_view utf8, const TextLayoutSettings& s, const Font& font, GlyphAtlas& atlas) {
    TextLayout out;
    const std::u32string text = TextGenerator::Decode(utf8);
    const int n = static_cast<int>(text.size());
    out.characterCount = n;
    const bool baseBold = s.style == FontStyle::Bold || s.style == FontStyle::BoldAndItalic;
    const bool baseItalic = s.style == FontStyle::Italic || s.style == FontStyle::BoldAndItalic;
    const std::vector<StyledChar> styled = RichText::Parse(text, s.richText, s.fontSize, s.color, baseBold, baseItalic);

    // Shape runs of one style between breaks; each cluster's advance goes to its first code point.
    std::vector<float> adv(static_cast<std::size_t>(n), 0.0f);
    std::vector<PlacedGlyph> glyphs;
    for (std::size_t a = 0; a < styled.size();) {
        if (styled[a].c == U'\n' || styled[a].c == U'\r') {
            ++a;
            continue;
        }
        std::size_t b = a + 1;
        while (b < styled.size() && styled[b].c != U'\n' && styled[b].c != U'\r' && SameRun(styled[b - 1], styled[b]))
            ++b;
        std::u32string run;
        for (std::size_t k = a; k < b; ++k) run.push_back(styled[k].c);
        const float size = styled[a].size;
        // A value no cluster of a real run has, so the first glyph starts a cluster.
        std::uint32_t lastCluster = UINT32_MAX;
        float inCluster = 0;
        for (const ShapedGlyph& g : font.Shape(run)) {
            if (g.cluster != lastCluster) {
                lastCluster = g.cluster;
                inCluster = 0;
            }
            // Clusters count code points from the start of the run, so adding a gives the position
            // in styled, whose index in turn leads back to the source text.
            const int si = static_cast<int>(a + g.cluster);
            glyphs.push_back({g.glyph, si, inCluster + g.xOffset * size, g.yOffset * size});
            // Summed because one cluster can hold several glyphs. With advances 0.5 and 0.1 at
            // size 20, the code point gets 12 and the second glyph starts 10 from the cluster's
            // pen position, plus its own offset.
            adv[static_cast<std::size_t>(styled[static_cast<std::size_t>(si)].index)] += g.xAdvance * size;
            inCluster += g.xAdvance * size;
        }
        a = b;
    }

    // Line breaks as the measurement makes them.
    const float maxWidth = s.extents.x + 1e-3f;
    // Empty text gets no line at all, whereas text ending in a newline gets a last line with count
    // 0.
    if (n > 0) {
        int start = 0;
        float width = 0;
        int lastBreak = -1;
        float widthAtBreak = 0;
        for (int i = 0; i < n; ++i) {
            const char32_t c = text[static_cast<std::size_t>(i)];
            // The newline belongs to the line it ends, so the counts of all lines add up to n. It
            // also clears the remembered break, which would otherwise point into the previous
            // line.
            if (c == U'\n') {
                out.lines.push_back({start, i + 1 - start, width, 0, 0, true});
                start = i + 1;
                width = 0;
                lastBreak = -1;
                continue;
            }
            const float a = adv[static_cast<std::size_t>(i)];
            const bool cjk = TextGenerator::IsCjk(c);
            // Zero advances (tags, later code points of a cluster) cannot trigger a wrap.
            // Requiring i > start leaves at least one code point on a line, so a box narrower than
            // one character still makes progress.
            if (s.wrap && a > 0 && width + a > maxWidth && i > start) {
                int cut = i;
                float cutWidth = width;
                // Prefer the last remembered break, else cut right before i. For "aa bb" with
                // advances of 10 and a width of 45, i = 4 overflows, the break is at 3, and the
                // first line takes 3 code points and width 30, its trailing space included.
                if (!cjk && lastBreak > start) {
                    cut = lastBreak;
                    cutWidth = widthAtBreak;
                }
                out.lines.push_back({start, cut - start, cutWidth, 0, 0, true});
                // Code points between the cut and i move to the new line, so their advances must
                // be its starting width; in the example above that is 10.
                float rest = 0;
                for (int k = cut; k < i; ++k) rest += adv[static_cast<std::size_t>(k)];
                start = cut;
                width = rest;
                lastBreak = -1;
            }
            // A CJK character allows a break before itself, recorded here, and one after itself,
            // recorded once its advance is added.
            if (cjk && i > start) {
                lastBreak = i;
                widthAtBreak = width;
            }
            width += a;
            if (c == U' ' || cjk) {
                lastBreak = i + 1;
                widthAtBreak = width;
            }
        }
        out.lines.push_back({start, n - start, width, 0, 0, true});
    }

    const float lh = font.lineHeight() * s.fontSize * s.lineSpacing;
    out.lineHeight = lh;
    int visibleLines = 0;
    for (std::size_t k = 0; k < out.lines.size(); ++k) {
        const float bottom = lh * static_cast<float>(k + 1);
        // The small tolerance keeps a line that fits exactly from being lost to rounding. With a
        // line height of 16 and a box height of 40, the bottoms are 16, 32 and 48, so two lines
        // stay.
        out.lines[k].visible = !s.truncate || bottom <= s.extents.y + 1e-3f;
        if (!out.lines[k].visible) {
            for (std::size_t r = k; r < out.lines.size(); ++r) out.lines[r].visible = false;
            break;
        }
        out.characterCountVisible += out.lines[k].count;
        ++visibleLines;
    }

    float blockWidth = 0;
    for (int k = 0; k < visibleLines; ++k) blockWidth = std::max(blockWidth, out.lines[static_cast<std::size_t>(k)].width);
    const float blockHeight = lh * static_cast<float>(visibleLines);
    out.size = {blockWidth, blockHeight};
    // The factor shares out the spare space: 0 leaves it right of the block, 0.5 splits it, 1 puts
    // it on the left. In a zero box the spare space is negative, so a centred block starts at
    // minus half its width.
    const float blockLeft = (s.extents.x - blockWidth) * Column(s.anchor);
    const float blockTop = -(s.extents.y - blockHeight) * Row(s.anchor);
    // The enum's number is used as a factor: 0 is the block's left edge, 1 its centre, 2 its right
    // edge.
    const float lineColumn = s.alignment ? static_cast<float>(static_cast<int>(*s.alignment)) * 0.5f : Column(s.anchor);
    const float ascent = font.ascender() * s.fontSize;

    // Pen position of every code point on its line.
    std::vector<float> penX(static_cast<std::size_t>(n), 0.0f);
    // Code points on truncated lines keep -1, which is how their glyphs are skipped below.
    std::vector<int> lineOf(static_cast<std::size_t>(n), -1);
    for (int k = 0; k < visibleLines; ++k) {
        LaidLine& line = out.lines[static_cast<std::size_t>(k)];
        line.x = blockLeft + (blockWidth - line.width) * lineColumn;
        // Ascent and line height come from the base font size, so a size tag does not move the
        // baseline or spread the lines.
        line.baseline = blockTop - lh * static_cast<float>(k) - ascent;
        float x = line.x;
        for (int i = line.start; i < line.start + line.count && i < n; ++i) {
            penX[static_cast<std::size_t>(i)] = x;
            lineOf[static_cast<std::size_t>(i)] = k;
            x += adv[static_cast<std::size_t>(i)];
        }
    }

    const float ppu = s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 1.0f;
    for (const PlacedGlyph& g : glyphs) {
        const StyledChar& sc = styled[static_cast<std::size_t>(g.styled)];
        const int line = lineOf[static_cast<std::size_t>(sc.index)];
        if (line < 0) continue;
        const int px = std::max(1, static_cast<int>(std::lround(sc.size * ppu)));
        const AtlasGlyph* ag = atlas.Get(font, g.glyph, px, sc.bold, sc.italic);
        if (!ag || ag->width == 0 || ag->height == 0) continue;
        // Divides by the rounded pixel size, so rounding does not change the size on screen: size
        // 15 at 1.5 pixels per unit is rasterised at 23 pixels, and those 23 pixels span 15 units
        // again.
        const float unitsPerPixel = sc.size / static_cast<float>(px);
        const float x = penX[static_cast<std::size_t>(sc.index)] + g.clusterX + static_cast<float>(ag->left) * unitsPerPixel;
        const float top = out.lines[static_cast<std::size_t>(line)].baseline + g.yOffset +
                          static_cast<float>(ag->top) * unitsPerPixel;
        const float w = static_cast<float>(ag->width) * unitsPerPixel;
        const float h = static_cast<float>(ag->height) * unitsPerPixel;
        // With y up, the rectangle starts at its lower edge, hence top - h.
        out.quads.push_back({Rect(x, top - h, w, h), Rect(), ag->page, ag, sc.color, sc.index});
    }
    // After every glyph is packed: a page may have grown on the way.
    for (GlyphQuad& q : out.quads) q.uv = atlas.Uv(*q.glyph);
    return out;
}

}  // namespace engine::text
