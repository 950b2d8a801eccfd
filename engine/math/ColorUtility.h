#pragma once

#include <string>
#include <string_view>

#include "engine/math/Color.h"

namespace engine {

// HTML colour text: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a colour name
// ("red", "lightblue", ...; case-insensitive).
struct ColorUtility {
    static bool TryParseHtmlString(std::string_view text, Color& color);
    // "RRGGBB" / "RRGGBBAA", upper-case, no '#'.
    static std::string ToHtmlStringRGB(const Color& color);
    static std::string ToHtmlStringRGBA(const Color& color);
};

}  // namespace engine
