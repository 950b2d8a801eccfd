/*
 * Turns colour texts, 0 to 255 channel values and HSV values into engine colours with float
 * channels. StrToColor sends prefixed texts to HexToColor and looks other texts up among the
 * static properties of engine::Color. HexToColor strips the prefixes and reads fixed character
 * pairs through HexPair. No state is kept between calls.
 */
#include "foundation/ColorUtil.h"

#include <cctype>
#include <stdexcept>
#include <string>

#include "foundation/FormatError.h"
#include "foundation/ReflectUtil.h"

namespace qorvi::Util {

namespace {

void RemoveAll(std::string& s, std::string_view what) {
    // The search resumes where the erased piece stood, because the text after it has moved there.
    for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p)) s.erase(p, what.size());
}

// Two characters as one hexadecimal byte; a blank before or after the digits is accepted.
int HexPair(const std::string& s, std::size_t at) {
    if (at + 2 > s.size()) throw std::out_of_range("colour text \"" + s + "\" is too short");
    std::string_view p(s.data() + at, 2);
    while (!p.empty() && std::isspace(static_cast<unsigned char>(p.front()))) p.remove_prefix(1);
    while (!p.empty() && std::isspace(static_cast<unsigned char>(p.back()))) p.remove_suffix(1);
    // Two blanks leave nothing to read and are refused; one digit with a blank counts as a low
    // digit, so "F " gives 15, not 240.
    if (p.empty()) throw FormatError("colour text \"" + s + "\" holds a pair that is not hexadecimal");
    int v = 0;
    for (char c : p) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else throw FormatError("colour text \"" + s + "\" holds a pair that is not hexadecimal");
        // "7F" runs as 7, then 7 * 16 + 15 = 127.
        v = v * 16 + d;
    }
    return v;
}

}  // namespace

engine::Color ColorUtil::HexToColor(std::string_view hex) {
    std::string s(hex);
    RemoveAll(s, "0x");
    RemoveAll(s, "#");
    const int r = HexPair(s, 0), g = HexPair(s, 2), b = HexPair(s, 4);
    // A lone seventh character is ignored and alpha stays 255.
    const int a = s.size() == 8 ? HexPair(s, 6) : 255;
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

engine::Color ColorUtil::StrToColor(std::string_view colorName) {
    try {
        // substr from position 0 accepts texts shorter than the prefix, even empty ones. The test
        // is case-sensitive, so "0X..." is looked up as a name.
        if (colorName.substr(0, 2) == "0x" || colorName.substr(0, 1) == "#") return HexToColor(colorName);
        if (auto c = ReflectUtil::GetStaticProperty<engine::Color>(colorName)) return *c;
        throw std::invalid_argument("no colour is named \"" + std::string(colorName) + "\"");
    } catch (const std::exception& e) {
        // Only the message survives here; callers cannot tell a bad digit from an unknown name by
        // exception type.
        throw std::runtime_error(e.what());
    }
}

engine::Color ColorUtil::RGBToColor(int32_t r, int32_t g, int32_t b, int32_t a) {
    // Values wrap instead of clamping: 256 becomes 0 and -1 becomes 255.
    auto low = [](int32_t v) { return static_cast<float>(static_cast<uint32_t>(v) & 0xFFu) / 255.0f; };
    return {low(r), low(g), low(b), low(a)};
}

engine::Color ColorUtil::HSVToRGB(float H, float S, float V, bool hdr) { return engine::Color::HSVToRGB(H, S, V, hdr); }

void ColorUtil::RGBToHSV(const engine::Color& rgbColor, float& H, float& S, float& V) {
    engine::Color::RGBToHSV(rgbColor, H, S, V);
}

engine::Color ColorUtil::SetHDRItensity(const engine::Color& color, float itensity) {
    float h = 0, s = 0, v = 0;
    RGBToHSV(color, h, s, v);
    engine::Color out = HSVToRGB(h, s, itensity, true);
    // The HSV round trip carries no alpha, so it has to be set here.
    out.a = 1;
    return out;
}

}  // namespace qorvi::Util
