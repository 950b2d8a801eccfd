/*
 * Decodes UTF-8 into code points, gives each an advance, cuts the sequence into lines and counts
 * how many characters show in the box. Populate does all of this and replaces the stored text,
 * lines and counts; the accessors and VisibleText read what it left. The two preferred-size
 * methods call Populate with changed overflow modes, so they overwrite an earlier layout in the
 * same generator. Advances and line heights come from the process-wide installed metrics when
 * there are any, otherwise from the fixed rule.
 */
#include "engine/ui/TextGenerator.h"

#include <array>

namespace engine {

namespace {

// A function-local static is built on first use, so it is ready even for a call made during static
// initialisation.
std::shared_ptr<const TextGenerator::Metrics>& InstalledMetrics() {
    static std::shared_ptr<const TextGenerator::Metrics> m;
    return m;
}

constexpr std::array<std::u32string_view, 5> kTags = {U"b", U"i", U"size", U"color", U"material"};

// Length of a rich-text tag starting at text[i] ('<'), 0 when it is none.
std::size_t TagLength(const std::u32string& text, std::size_t i) {
    if (text[i] != U'<') return 0;
    const std::size_t close = text.find(U'>', i + 1);
    if (close == std::u32string::npos) return 0;
    std::size_t p = i + 1;
    if (p < close && text[p] == U'/') ++p;
    std::size_t nameEnd = p;
    while (nameEnd < close && text[nameEnd] != U'=') ++nameEnd;
    const std::u32string_view name(text.data() + p, nameEnd - p);
    // text[i + 1] exists because a '>' was found after i.
    const bool closing = text[i + 1] == U'/';
    for (auto t : kTags) {
        if (name != t) continue;
        if (closing && nameEnd != close) return 0;                       // "</b=1>"
        // These tags need a value: "<size=20>" has length 9, while "<size>" gives 0 and is laid
        // out as ordinary characters.
        if (!closing && (t == U"size" || t == U"color" || t == U"material") && nameEnd == close) return 0;
        if (!closing && (t == U"b" || t == U"i") && nameEnd != close) return 0;
        return close - i + 1;
    }
    return 0;
}

}  // namespace

// Decides line breaks as well as the fixed advance, so changing a range alters wrapping even with
// installed metrics.
bool TextGenerator::IsCjk(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) ||    // Hangul Jamo
           (c >= 0x2E80 && c <= 0x9FFF) ||    // radicals, CJK punctuation, kana, Han
           (c >= 0xA960 && c <= 0xA97F) ||    // Hangul Jamo extended
           (c >= 0xAC00 && c <= 0xD7AF) ||    // Hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) ||    // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||    // compatibility forms
           (c >= 0xFF00 && c <= 0xFF60) ||    // full-width forms
           (c >= 0xFFE0 && c <= 0xFFE6) ||    // full-width signs
           (c >= 0x20000 && c <= 0x3FFFF);    // Han extensions
}

void TextGenerator::SetMetrics(std::shared_ptr<const Metrics> metrics) { InstalledMetrics() = std::move(metrics); }

// The pointer is borrowed: SetMetrics can release the object behind it, so fetch it again rather
// than keep it.
const TextGenerator::Metrics* TextGenerator::metrics() { return InstalledMetrics().get(); }

float TextGenerator::Advance(char32_t c, float fontSize) {
    // Line breaks are answered before the metrics are asked, since Metrics::Advance is not meant
    // to receive them.
    if (c == U'\n' || c == U'\r') return 0.0f;
    if (const Metrics* m = metrics()) return m->Advance(c, fontSize);
    return IsCjk(c) ? fontSize : fontSize * 0.5f;
}

float TextGenerator::LineHeight(const TextGenerationSettings& s) {
    const float size = static_cast<float>(s.fontSize);
    const Metrics* m = metrics();
    return (m ? m->LineHeight(size) : size) * s.lineSpacing;
}

std::u32string TextGenerator::Decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The leading bits give the sequence length; 0 marks a byte that cannot start one.
        int n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // A stray byte or a sequence cut off by the end of the text becomes one code point of its
        // own value, which also keeps the read below within s.
        if (n == 0 || i + static_cast<std::size_t>(n) > s.size()) {
            out.push_back(b);
            ++i;
            continue;
        }
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cb >> 6) != 0x2) ok = false;
            // Each continuation byte adds six bits: E4 BD A0 starts as 4, becomes 0x13D and ends
            // as 0x4F60.
            c = (c << 6) | (cb & 0x3F);
        }
        // Only the lead byte is consumed, so the bytes after it are decoded afresh and a valid
        // character among them survives.
        if (!ok) {
            out.push_back(b);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// Not an exact inverse for invalid input: a lone byte FF, decoded as U+00FF, comes back as the two
// bytes C3 BF.
std::string TextGenerator::Encode(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

void TextGenerator::Populate(std::string_view utf8, const TextGenerationSettings& s) {
    text_ = Decode(utf8);
    lines_.clear();
    characterCount_ = static_cast<int>(text_.size());
    characterCountVisible_ = 0;
    const float em = static_cast<float>(s.fontSize);
    const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
    // The small tolerance keeps a line that fits exactly from wrapping through float rounding.
    const float maxWidth = s.generationExtents.x + 1e-3f;

    // Per code point: its advance (tags and breaks 0).
    std::vector<float> adv(text_.size(), 0.0f);
    for (std::size_t i = 0; i < text_.size();) {
        if (s.richText) {
            if (std::size_t n = TagLength(text_, i)) {
                // Skipping the whole tag leaves its advances at 0.
                i += n;
                continue;
            }
        }
        adv[i] = Advance(text_[i], em);
        ++i;
    }

    if (!text_.empty()) {
        int start = 0;
        float width = 0;
        int lastBreak = -1;  // index where the line may end (exclusive)
        float widthAtBreak = 0;
        const int n = static_cast<int>(text_.size());
        for (int i = 0; i < n; ++i) {
            const char32_t c = text_[static_cast<std::size_t>(i)];
            if (c == U'\n') {
                // The count includes the "\n" itself, so the lines together cover every code
                // point.
                lines_.push_back({start, i + 1 - start, width, true});
                start = i + 1;
                width = 0;
                lastBreak = -1;
                continue;
            }
            const float a = adv[static_cast<std::size_t>(i)];
            // Zero-width characters do not trigger a wrap, and i > start leaves at least one
            // character on each line, so even a zero width moves forward.
            if (wrap && a > 0 && width + a > maxWidth && i > start) {
                int cut = i;
                float cutWidth = width;
                // A CJK character can start the new line itself; others go back to the last break.
                // At size 10 and width 30 with the fixed metric, "ab cdefg" overflows at "f": the
                // line is cut at index 3 with width 15, and "cde" carries 15 over to the next.
                if (!IsCjk(c) && lastBreak > start) {
                    cut = lastBreak;
                    cutWidth = widthAtBreak;
                }
                lines_.push_back({start, cut - start, cutWidth, true});
                float rest = 0;
                for (int k = cut; k < i; ++k) rest += adv[static_cast<std::size_t>(k)];
                start = cut;
                width = rest;
                lastBreak = -1;
            }
            if (IsCjk(c) && i > start) {  // may break before a CJK character
                lastBreak = i;
                widthAtBreak = width;
            }
            width += a;
            if (c == U' ' || IsCjk(c)) {  // and after a space or a CJK character
                // The break index is exclusive, so a space stays at the end of its line and counts
                // in that line's width.
                lastBreak = i + 1;
                widthAtBreak = width;
            }
        }
        // Text ending in "\n" gets an empty last line here, so "a\n" has two lines; empty text has
        // none.
        lines_.push_back({start, n - start, width, true});
    }

    const float lh = LineHeight(s);
    const bool truncate = s.verticalOverflow == VerticalWrapMode::Truncate;
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        // At line height 10 and box height 25 the bottoms are 10, 20 and 30, so two lines show.
        const float bottom = lh * static_cast<float>(k + 1);
        lines_[k].visible = !truncate || bottom <= s.generationExtents.y + 1e-3f;
        if (!lines_[k].visible) break;
        characterCountVisible_ += lines_[k].characterCount;
    }
    // The loop above stops at the first line that does not fit, with later ones still marked
    // visible; those holding characters are cleared here.
    for (auto& l : lines_)
        if (l.startCharIdx >= characterCountVisible_ && l.characterCount > 0) l.visible = false;
}

std::string TextGenerator::VisibleText() const {
    return Encode(std::u32string_view(text_).substr(0, static_cast<std::size_t>(characterCountVisible_)));
}

float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings) {
    TextGenerationSettings s = settings;
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    Populate(text, s);
    float w = 0;
    for (auto& l : lines_) w = l.width > w ? l.width : w;
    return w;
}

float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings) {
    TextGenerationSettings s = settings;
    // The horizontal mode stays the caller's, so wrapping still adds lines to the height.
    s.verticalOverflow = VerticalWrapMode::Overflow;
    Populate(text, s);
    return LineHeight(s) * static_cast<float>(lines_.size());
}

}  // namespace engine
