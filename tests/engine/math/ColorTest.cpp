/*
 * Checks colours as text, as HSV and as numbers, including the conversions between float Color and
 * 8-bit Color32. Text cases share one parameterized test that compares bytes, while computed HSV
 * values are compared with a tolerance. Several tests go there and back again, so a change to one
 * direction has to keep the other in step.
 */
#include <gtest/gtest.h>

#include "engine/math/ColorUtility.h"

using engine::Color;
using engine::Color32;
using engine::ColorUtility;

// For rows with ok set to false, expected is not read and may stay empty.
struct ParseCase {
    const char* text;
    bool ok;
    Color32 expected;
};
class ParseHtml : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseHtml, ReadsColourText) {
    const auto& c = GetParam();
    // No row expects magenta, so it reveals both a success that wrote nothing and a failure that
    // wrote something.
    Color got = Color::magenta;
    ASSERT_EQ(ColorUtility::TryParseHtmlString(c.text, got), c.ok) << c.text;
    if (c.ok)
        EXPECT_EQ(Color32(got), c.expected) << c.text;
    else
        EXPECT_EQ(got, Color::magenta) << "failed parse must leave the colour alone";
}

// Short forms double each digit: #abc becomes aa bb cc. Four digits include alpha, so #FF00 is
// yellow with alpha 0. Five or ten digits fail, hex needs its #, and names ignore case.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseHtml,
    ::testing::Values(ParseCase{"#FF0000", true, {255, 0, 0, 255}}, ParseCase{"#00ff7f", true, {0, 255, 127, 255}},
                      ParseCase{"#12345678", true, {0x12, 0x34, 0x56, 0x78}},
                      ParseCase{"#F00", true, {255, 0, 0, 255}}, ParseCase{"#F008", true, {255, 0, 0, 0x88}},
                      ParseCase{"#abc", true, {0xaa, 0xbb, 0xcc, 255}}, ParseCase{"red", true, {255, 0, 0, 255}},
                      ParseCase{"Orange", true, {255, 165, 0, 255}}, ParseCase{"lightblue", true, {173, 216, 230, 255}},
                      ParseCase{"grey", true, {128, 128, 128, 255}}, ParseCase{"#", false, {}},
                      ParseCase{"", false, {}}, ParseCase{"FF0000", false, {}}, ParseCase{"#GG0000", false, {}},
                      ParseCase{"#FF00", true, {255, 255, 0, 0}}, ParseCase{"#FF000", false, {}},
                      ParseCase{"#FF0000FF00", false, {}}, ParseCase{"notacolour", false, {}}));

TEST(ColorUtility, WritesUpperCaseHex) {
    EXPECT_EQ(ColorUtility::ToHtmlStringRGB(Color::red), "FF0000");
    // 0.5 * 255 = 127.5, which is written as 128, or 80 in hex.
    EXPECT_EQ(ColorUtility::ToHtmlStringRGBA(Color{0, 0.5f, 1, 0}), "0080FF00");
    EXPECT_EQ(ColorUtility::ToHtmlStringRGB(Color{2, -1, 0.2f}), "FF0033");  // clamped
    Color back;
    // These channels fall on whole bytes (51, 102, 153, 204), so the round trip loses nothing.
    ASSERT_TRUE(ColorUtility::TryParseHtmlString("#" + ColorUtility::ToHtmlStringRGBA(Color{0.2f, 0.4f, 0.6f, 0.8f}), back));
    EXPECT_EQ(ColorUtility::ToHtmlStringRGBA(back), "336699CC");
}

TEST(Color, HsvRoundTrip) {
    struct Case { Color rgb; float h, s, v; };
    // Hue runs from 0 to 1, not in degrees. Grey has no hue and reports 0. In the last row s =
    // (0.4 - 0.1) / 0.4 = 0.75 and h = (4 + 0.1 / 0.3) / 6 = 0.7222.
    const Case cases[] = {{Color::red, 0, 1, 1},           {Color::green, 1.0f / 3, 1, 1},
                          {Color::blue, 2.0f / 3, 1, 1},   {Color{0.5f, 0.5f, 0.5f}, 0, 0, 0.5f},
                          {Color{1, 0.5f, 0}, 1.0f / 12, 1, 1}, {Color{0.2f, 0.1f, 0.4f}, 0.7222222f, 0.75f, 0.4f}};
    for (const auto& c : cases) {
        float h, s, v;
        Color::RGBToHSV(c.rgb, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-5f);
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
        Color back = Color::HSVToRGB(h, s, v);
        EXPECT_NEAR(back.r, c.rgb.r, 1e-5f);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-5f);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-5f);
    }
    // The last argument allows results above 1; with false, a value of 2 is cut to 1.
    Color hdr = Color::HSVToRGB(0, 1, 2, true);
    EXPECT_FLOAT_EQ(hdr.r, 2);
    EXPECT_FLOAT_EQ(Color::HSVToRGB(0, 1, 2, false).r, 1);
}

TEST(Color, LerpAndOperators) {
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, 0.5f), (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, 3), Color::white);
    // Operators treat alpha like the other channels and do not clamp, so adding two opaque colours
    // gives alpha 2.
    EXPECT_EQ(Color::red * 0.5f, (Color{0.5f, 0, 0, 0.5f}));
    EXPECT_EQ(Color::red + Color::blue, (Color{1, 0, 1, 2}));
    EXPECT_EQ(Color::clear.a, 0);
    // The named yellow is not pure 255, 255, 0.
    EXPECT_EQ(Color32(Color::yellow), (Color32{255, 235, 4, 255}));
    Color c = Color32{255, 0, 51, 255};
    EXPECT_NEAR(c.b, 0.2f, 1e-6f);
}
