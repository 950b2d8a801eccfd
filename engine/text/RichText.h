#pragma once
// The rich-text tags texts use: <b> <i> <size=N> <color=#rrggbb[aa]|#rgb[a]|name>
// <material=..> and their closings. Tags that do not parse stay as text, as
// the measurement does.
#include <optional>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"

namespace engine::text {

struct StyledChar {
    char32_t c = 0;
    int index = 0;       // code point index in the source text
    bool bold = false;
    bool italic = false;
    float size = 0;      // font size in force
    Color color;
};

class RichText {
public:
    // Colour of a <color=...> value; nothing when it does not parse.
    static std::optional<Color> ParseColor(std::u32string_view value);
    // Length of the tag at text[i] ('<'), 0 when there is none.
    static std::size_t TagLength(std::u32string_view text, std::size_t i);
    // The visible characters with their style; tags are left out when `rich`.
    static std::vector<StyledChar> Parse(std::u32string_view text, bool rich, float fontSize, const Color& color,
                                         bool bold, bool italic);
};

}  // namespace engine::text
