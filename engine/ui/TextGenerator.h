#pragma once
// Deterministic text layout, the same on every machine and without fonts.
//
// Metric: an em is the font size in canvas units. A CJK character (Han,
// kana, Hangul, CJK punctuation, full-width forms) advances one em; every
// other character advances half an em. A line is fontSize x lineSpacing
// high. With rich text on, the tags <b> <i> <size=..> <color=..> <material=..>
// (and their closing forms) are kept in the text as written but take no
// width. Lines break at "\n"; with horizontal wrapping also where the next
// character would pass the width: after the last space of the line, else
// before or after a CJK character, else before the character that does not
// fit. With vertical truncation only lines that fit the height entirely are
// visible.
//
// Characters are counted in code points; tags and line breaks count as
// characters of the line they sit in, so a text that shows whole has
// characterCountVisible() equal to its length.
//
// An installed Metrics (SetMetrics) replaces the fixed advances and line
// height with a real font's; the rules above stay. Only the app installs
// one, when it draws; tests keep the fixed metric.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/render/TextAnchor.h"

namespace engine {

enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct TextGenerationSettings {
    int fontSize = 14;
    float lineSpacing = 1.0f;
    bool richText = true;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    Vector2 generationExtents{0, 0};
};

struct TextLine {
    int startCharIdx = 0;  // first code point of the line
    int characterCount = 0;
    float width = 0;
    bool visible = true;
};

class TextGenerator {
public:
    // Measurements of a drawn font.
    class Metrics {
    public:
        virtual ~Metrics() = default;
        // Advance of one code point (not a line break) at `fontSize`.
        virtual float Advance(char32_t c, float fontSize) const = 0;
        // Height of one line at `fontSize` and line spacing 1.
        virtual float LineHeight(float fontSize) const = 0;
    };
    // Null restores the fixed metric.
    static void SetMetrics(std::shared_ptr<const Metrics> metrics);
    static const Metrics* metrics();

    // Advance of one code point at `fontSize`.
    static float Advance(char32_t c, float fontSize);
    static bool IsCjk(char32_t c);
    static float LineHeight(const TextGenerationSettings& s);
    // Code points of a UTF-8 text (invalid bytes count one each).
    static std::u32string Decode(std::string_view utf8);
    static std::string Encode(std::u32string_view text);

    // Lays the text out in settings.generationExtents.
    void Populate(std::string_view text, const TextGenerationSettings& settings);

    const std::vector<TextLine>& lines() const { return lines_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    int characterCount() const { return characterCount_; }
    int characterCountVisible() const { return characterCountVisible_; }
    // The first characterCountVisible() code points, as UTF-8.
    std::string VisibleText() const;

    // Widest line without wrapping.
    float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
    // Height of all lines, wrapped at the settings' width when wrapping.
    float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);

private:
    std::u32string text_;
    std::vector<TextLine> lines_;
    int characterCount_ = 0;
    int characterCountVisible_ = 0;
};

}  // namespace engine
