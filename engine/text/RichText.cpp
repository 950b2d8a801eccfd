/*
 * Turns text with inline markup into a flat list of characters that each carry their own style.
 * Parse walks the text once; at each position TagLength decides whether a known tag starts there,
 * and if so the tag updates the style state and is left out of the output. Colour and size are
 * stacks, bold and italic are depth counters, so each kind nests independently and tags of
 * different kinds may overlap. ParseColor interprets colour values, and anything TagLength rejects
 * stays in the text as ordinary characters.
 */
#include "engine/text/RichText.h"

#include <array>
#include <utility>

namespace engine::text {

namespace {

// Names match exactly, in lower case. A material tag is recognised and removed, but Parse changes
// no style for it.
constexpr std::array<std::u32string_view, 5> kTags = {U"b", U"i", U"size", U"color", U"material"};

int Hex(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
    return -1;
}

// Strips one pair of matching quotes; an unmatched quote stays part of the value.
std::u32string_view Unquote(std::u32string_view v) {
    if (v.size() >= 2 && (v.front() == U'"' || v.front() == U'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

std::optional<Color> RichText::ParseColor(std::u32string_view value) {
    value = Unquote(value);
    if (!value.empty() && value[0] == U'#') {
        const std::u32string_view h = value.substr(1);
        // Alpha starts at 255, so the forms without alpha digits are opaque.
        std::array<int, 4> v{0, 0, 0, 255};
        if (h.size() == 6 || h.size() == 8) {
            // Two digits per channel: #FF8000 gives 255, 128, 0 and alpha 255.
            for (std::size_t k = 0; k < h.size() / 2; ++k) {
                const int a = Hex(h[2 * k]), b = Hex(h[2 * k + 1]);
                if (a < 0 || b < 0) return std::nullopt;
                v[k] = a * 16 + b;
            }
        } else if (h.size() == 3 || h.size() == 4) {
            for (std::size_t k = 0; k < h.size(); ++k) {
                const int a = Hex(h[k]);
                if (a < 0) return std::nullopt;
                // Multiplying by 17 repeats the digit: 8 becomes 136, the same as 88 in hex, and F
                // becomes 255.
                v[k] = a * 17;
            }
        } else {
            return std::nullopt;
        }
        return Color(v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f);
    }
    static const std::array<std::pair<std::u32string_view, Color>, 17> names = {{
        {U"black", Color(0, 0, 0, 1)},          {U"blue", Color(0, 0, 1, 1)},
        {U"brown", Color(0.647f, 0.165f, 0.165f, 1)}, {U"cyan", Color(0, 1, 1, 1)},
        {U"darkblue", Color(0, 0, 0.627f, 1)},  {U"green", Color(0, 0.502f, 0, 1)},
        {U"grey", Color(0.502f, 0.502f, 0.502f, 1)}, {U"lightblue", Color(0.678f, 0.847f, 0.902f, 1)},
        {U"lime", Color(0, 1, 0, 1)},           {U"magenta", Color(1, 0, 1, 1)},
        {U"maroon", Color(0.502f, 0, 0, 1)},    {U"navy", Color(0, 0, 0.502f, 1)},
        {U"olive", Color(0.502f, 0.502f, 0, 1)}, {U"orange", Color(1, 0.647f, 0, 1)},
        {U"purple", Color(0.502f, 0, 0.502f, 1)}, {U"red", Color(1, 0, 0, 1)},
        {U"white", Color(1, 1, 1, 1)},
    }};
    // Names are compared as written, case included; two more are tested after the table.
    for (const auto& [name, c] : names)
        if (name == value) return c;
    if (value == U"yellow") return Color(1, 1, 0, 1);
    if (value == U"gray") return Color(0.502f, 0.502f, 0.502f, 1);
    return std::nullopt;
}

// Returns the whole length with both brackets, or 0 when no known tag starts at i: 3 for <b>, 9
// for <size=20>. It looks at one tag alone and does not check that an opening tag is ever closed.
std::size_t RichText::TagLength(std::u32string_view text, std::size_t i) {
    if (i >= text.size() || text[i] != U'<') return 0;
    const std::size_t close = text.find(U'>', i + 1);
    if (close == std::u32string_view::npos) return 0;
    std::size_t p = i + 1;
    const bool closing = p < close && text[p] == U'/';
    if (closing) ++p;
    // The name runs up to the first equals sign or the closing bracket, so a stray space, as in <b
    // >, makes the name unknown.
    std::size_t nameEnd = p;
    while (nameEnd < close && text[nameEnd] != U'=') ++nameEnd;
    const std::u32string_view name = text.substr(p, nameEnd - p);
    for (auto t : kTags) {
        if (name != t) continue;
        // A closing tag takes no value, size, color and material need one to open, and b and i
        // must not have one.
        if (closing && nameEnd != close) return 0;
        const bool valued = t == U"size" || t == U"color" || t == U"material";
        if (!closing && valued && nameEnd == close) return 0;
        if (!closing && !valued && nameEnd != close) return 0;
        return close - i + 1;
    }
    return 0;
}

std::vector<StyledChar> RichText::Parse(std::u32string_view text, bool rich, float fontSize, const Color& color,
                                        bool bold, bool italic) {
    std::vector<StyledChar> out;
    out.reserve(text.size());
    // The bottom entry of each stack is the base style and is never popped, so back() is always
    // valid and a surplus closing tag does nothing.
    std::vector<Color> colors{color};
    std::vector<float> sizes{fontSize};
    int boldDepth = 0, italicDepth = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (rich) {
            if (const std::size_t n = TagLength(text, i)) {
                // The shortest tag is 3 long, so tag has at least one character and tag[0] exists.
                const std::u32string_view tag = text.substr(i + 1, n - 2);
                const bool closing = tag[0] == U'/';
                const std::u32string_view body = closing ? tag.substr(1) : tag;
                const std::size_t eq = body.find(U'=');
                const std::u32string_view name = body.substr(0, eq);
                const std::u32string_view value = eq == std::u32string_view::npos ? U"" : body.substr(eq + 1);
                if (name == U"b") {
                    // Counting lets equal tags nest: in <b><b>x</b>y the y is still bold. The
                    // count stops at 0, so an extra closing tag cannot cancel a later opening one.
                    boldDepth = closing ? (boldDepth > 0 ? boldDepth - 1 : 0) : boldDepth + 1;
                } else if (name == U"i") {
                    italicDepth = closing ? (italicDepth > 0 ? italicDepth - 1 : 0) : italicDepth + 1;
                } else if (name == U"color") {
                    if (closing) {
                        if (colors.size() > 1) colors.pop_back();
                    } else {
                        // A colour that does not parse still opens a level, as white.
                        auto c = ParseColor(value);
                        // Alpha is scaled by the base colour's, not by that of an enclosing tag,
                        // so fading the whole text fades coloured parts too: #FF000080 on a base
                        // alpha of 0.5 gives about 0.25.
                        colors.push_back(c ? Color(c->r, c->g, c->b, c->a * color.a) : Color(1, 1, 1, color.a));
                    }
                } else if (name == U"size") {
                    if (closing) {
                        if (sizes.size() > 1) sizes.pop_back();
                    } else {
                        float v = 0;
                        bool ok = !value.empty();
                        // Only plain digits count. For 1.5, +3 or 0 the current size is pushed
                        // again, so the matching closing tag still has its own level to pop.
                        for (char32_t d : Unquote(value)) {
                            if (d < U'0' || d > U'9') {
                                ok = false;
                                break;
                            }
                            v = v * 10 + static_cast<float>(d - U'0');
                        }
                        sizes.push_back(ok && v > 0 ? v : sizes.back());
                    }
                }
                i += n;
                continue;
            }
        }
        // The stored index refers to the source text with its tags: in <b>A the A has index 3. A
        // bold or italic base style cannot be switched off by tags.
        out.push_back({text[i], static_cast<int>(i), bold || boldDepth > 0, italic || italicDepth > 0, sizes.back(),
                       colors.back()});
        ++i;
    }
    return out;
}

}  // namespace engine::text
