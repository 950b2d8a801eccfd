#pragma once
// Colours from configuration texts (#RRGGBB, 0xRRGGBBAA or a colour name),
// RGB/HSV conversion and HDR brightness.
#include <cstdint>
#include <string_view>

#include "engine/math/Color.h"

namespace qorvi::Util {

class ColorUtil {
public:
    // "0x" and "#" removed, then hexadecimal pairs: red, green, blue, and
    // alpha only when exactly 8 characters remain (else 255). FormatError for
    // a pair that is not hexadecimal, std::out_of_range for fewer than 6 characters.
    static engine::Color HexToColor(std::string_view hex);
    // A text beginning with "0x" or "#" as hexadecimal, otherwise a colour
    // name (exact); any failure as std::runtime_error with the first message.
    static engine::Color StrToColor(std::string_view colorName);
    // The low byte of each value / 255.
    static engine::Color RGBToColor(int32_t r, int32_t g, int32_t b, int32_t a);
    static engine::Color HSVToRGB(float H, float S, float V, bool hdr);
    static void RGBToHSV(const engine::Color& rgbColor, float& H, float& S, float& V);
    // Hue and saturation kept, value replaced, alpha 1.
    static engine::Color SetHDRItensity(const engine::Color& color, float itensity);
};

}  // namespace qorvi::Util
