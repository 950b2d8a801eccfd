/*
 * Converts colours between RGB and HSV, and between Color and HTML text. Parsing tries the name
 * table when there is no '#', otherwise it decodes hex digits into four bytes; both routes build a
 * Color32 and let it convert to Color. Formatting goes the other way through Color32, so
 * components are clamped and rounded to bytes before printing.
 */
#include "engine/math/Color.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "engine/math/ColorUtility.h"

namespace engine {

void Color::RGBToHSV(const Color& rgb, float& h, float& s, float& v) {
    float mx = rgb.maxColorComponent();
    float mn = Mathf::Min(Mathf::Min(rgb.r, rgb.g), rgb.b);
    float d = mx - mn;
    v = mx;
    // Black and greys have no hue, and this return also keeps the divisions by mx and d away from
    // zero.
    if (mx <= 0.0f || d <= 0.0f) {
        h = 0.0f;
        s = 0.0f;
        return;
    }
    s = d / mx;
    float hue;
    // Exact comparison works because mx is a copy of one component. On a tie the earlier branch
    // wins.
    if (rgb.r == mx)
        hue = (rgb.g - rgb.b) / d;
    else if (rgb.g == mx)
        hue = 2.0f + (rgb.b - rgb.r) / d;
    else
        hue = 4.0f + (rgb.r - rgb.g) / d;
    hue /= 6.0f;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 / 6 = -0.083, wrapped to
    // 0.917.
    if (hue < 0.0f) hue += 1.0f;
    h = hue;
}

Color Color::HSVToRGB(float h, float s, float v, bool hdr) {
    Color c{v, v, v, 1.0f};
    if (s != 0.0f) {
        // Hue wraps, so 1.25 acts as 0.25. Hue 0.5 with s = v = 1 gives hh = 3, sector 3, p = 0
        // and q = 1, hence cyan (0, 1, 1).
        float hh = (h - std::floor(h)) * 6.0f;
        // A tiny negative hue can round up to hh = 6; the modulo brings it back to sector 0.
        int sector = static_cast<int>(std::floor(hh)) % 6;
        float f = hh - std::floor(hh);
        float p = v * (1.0f - s);
        float q = v * (1.0f - s * f);
        float t = v * (1.0f - s * (1.0f - f));
        switch (sector) {
            case 0: c = {v, t, p, 1}; break;
            case 1: c = {q, v, p, 1}; break;
            case 2: c = {p, v, t, 1}; break;
            case 3: c = {p, q, v, 1}; break;
            case 4: c = {t, p, v, 1}; break;
            default: c = {v, p, q, 1}; break;
        }
    }
    if (!hdr) {
        c.r = Mathf::Clamp01(c.r);
        c.g = Mathf::Clamp01(c.g);
        c.b = Mathf::Clamp01(c.b);
    }
    return c;
}

namespace {

struct NamedColor {
    const char* name;
    uint32_t rgba;
};

// Packed as 0xRRGGBBAA. The array size must match the entries: a spare element would have a null
// name, which the lookup can't turn into a string_view.
constexpr std::array<NamedColor, 23> kNamed{{
    {"red", 0xff0000ff},       {"cyan", 0x00ffffff},  {"blue", 0x0000ffff},   {"darkblue", 0x0000a0ff},
    {"lightblue", 0xadd8e6ff}, {"purple", 0x800080ff}, {"yellow", 0xffff00ff}, {"lime", 0x00ff00ff},
    {"fuchsia", 0xff00ffff},   {"white", 0xffffffff}, {"silver", 0xc0c0c0ff}, {"grey", 0x808080ff},
    {"gray", 0x808080ff},      {"black", 0x000000ff}, {"orange", 0xffa500ff}, {"brown", 0xa52a2aff},
    {"maroon", 0x800000ff},    {"green", 0x008000ff}, {"olive", 0x808000ff},  {"navy", 0x000080ff},
    {"teal", 0x008080ff},      {"aqua", 0x00ffffff},  {"magenta", 0xff00ffff},
}};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Color FromRgba(uint32_t v) {
    return Color32{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Writes `color` only on success, so a caller may preload a default.
bool ColorUtility::TryParseHtmlString(std::string_view text, Color& color) {
    if (text.empty()) return false;
    if (text[0] != '#') {
        for (const auto& n : kNamed)
            if (EqualsNoCase(text, n.name)) {
                color = FromRgba(n.rgba);
                return true;
            }
        return false;
    }
    std::string_view hex = text.substr(1);
    int digits[8];
    // Checked before the loop, which keeps the index within digits[8].
    if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return false;
    for (size_t i = 0; i < hex.size(); ++i) {
        digits[i] = HexDigit(hex[i]);
        if (digits[i] < 0) return false;
    }
    uint8_t ch[4] = {0, 0, 0, 255};
    if (hex.size() <= 4) {
        // Times 17 repeats the digit: "#f80" gives 255, 136, 0, and alpha keeps its preset 255.
        for (size_t i = 0; i < hex.size(); ++i) ch[i] = uint8_t(digits[i] * 17);
    } else {
        for (size_t i = 0; i < hex.size() / 2; ++i) ch[i] = uint8_t(digits[2 * i] * 16 + digits[2 * i + 1]);
    }
    color = Color32{ch[0], ch[1], ch[2], ch[3]};
    return true;
}

std::string ColorUtility::ToHtmlStringRGB(const Color& color) {
    Color32 c = color;
    // Six digits plus the terminator need 7 bytes.
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

std::string ColorUtility::ToHtmlStringRGBA(const Color& color) {
    Color32 c = color;
    char buf[10];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
    return buf;
}

}  // namespace engine
