/*
 * Checks the text and number helpers: colours read from hex or names, properties looked up by
 * name, and conversions between arrays, bytes, Base64, text and textures. Most checks feed a
 * literal and compare the exact result, so they fix rounding, byte order and the kind of exception
 * raised. Malformed Base64 and bad hex digits raise FormatError, but the general colour reader
 * replaces its inner errors with a plain runtime error. The texture checks run on an image made in
 * memory.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/app/Log.h"
#include "engine/render/Texture2D.h"
#include "foundation/ColorUtil.h"
#include "foundation/ConvertUtil.h"
#include "foundation/FormatError.h"
#include "foundation/ReflectUtil.h"

using qorvi::Util::ColorUtil;
using qorvi::Util::ConvertUtil;
using qorvi::Util::ReflectUtil;

namespace {

// Compares with float tolerance because channels come from divisions by 255, such as 128 / 255.
void ExpectColor(const engine::Color& c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

struct ColourCase {
    const char* text;
    float r, g, b, a;
};
class ColourText : public testing::TestWithParam<ColourCase> {};
TEST_P(ColourText, Reads) {
    const auto& p = GetParam();
    ExpectColor(ColorUtil::StrToColor(p.text), p.r, p.g, p.b, p.a);
}
// In the case with a blank, the pairs after the prefix are " F", "00", "FF" and "00", read as 15,
// 0, 255 and 0. That fourth pair is why its alpha is 0 and not the default of 1.
INSTANTIATE_TEST_SUITE_P(Texts, ColourText, testing::Values(
    ColourCase{"#FF0000", 1, 0, 0, 1}, ColourCase{"0xFF0000", 1, 0, 0, 1}, ColourCase{"#ff000080", 1, 0, 0, 128 / 255.f},
    ColourCase{"#00FF00F", 0, 1, 0, 1},        // 7 characters: alpha stays 255
    ColourCase{"#0000FF0000", 0, 0, 1, 1},     // extra characters ignored
    ColourCase{"# F00FF00", 15 / 255.f, 0, 1, 0},  // a blank before a pair's digits; 8 characters give alpha
    ColourCase{"grey", 0.5f, 0.5f, 0.5f, 1}, ColourCase{"gray", 0.5f, 0.5f, 0.5f, 1},
    ColourCase{"yellow", 1, 235 / 255.f, 4 / 255.f, 1}, ColourCase{"clear", 0, 0, 0, 0}));

TEST(ColorUtil, HexAlphaOnlyFromEightCharacters) {
    ExpectColor(ColorUtil::HexToColor("FF000080"), 1, 0, 0, 128 / 255.f);
    // Five digits follow the prefix, so the third pair is one character short. That is a range
    // error, whereas a full pair with a bad digit is a FormatError.
    EXPECT_THROW(ColorUtil::HexToColor("#FF000"), std::out_of_range);
    EXPECT_THROW(ColorUtil::HexToColor("#GG0000"), FormatError);
}

class BadColour : public testing::TestWithParam<const char*> {};
// The first matching handler wins, so the two specific types must be caught before the general
// runtime error. Any other exception type leaves the test body and fails it as well.
TEST_P(BadColour, RaisesAPlainError) {
    try {
        ColorUtil::StrToColor(GetParam());
        ADD_FAILURE() << GetParam();
    } catch (const FormatError&) {
        ADD_FAILURE() << "raised the inner error unchanged";
    } catch (const std::out_of_range&) {
        ADD_FAILURE() << "raised the inner error unchanged";
    } catch (const std::runtime_error& e) {
        EXPECT_STRNE(e.what(), "");
    }
}
// The two bare prefixes have no digits at all, and "#12345Z" fails only in its last pair.
INSTANTIATE_TEST_SUITE_P(Texts, BadColour, testing::Values("#FF000", "Red", "", "#", "0x", "#12345Z", "purple"));

TEST(ColorUtil, BytesAndBrightness) {
    ExpectColor(ColorUtil::RGBToColor(255, 128, 0, 255), 1, 128 / 255.f, 0, 1);
    // Values outside 0 to 255 are cut to a byte, not clamped: 256 becomes 0, and -1 on the next
    // line becomes 255, full red.
    ExpectColor(ColorUtil::RGBToColor(256, 0, 0, 0), 0, 0, 0, 0);
    ExpectColor(ColorUtil::RGBToColor(-1, 0, 0, 0), 1, 0, 0, 0);
    // Red goes from 1 to 2, above the usual range, and the alpha of 0.3 is replaced by 1.
    ExpectColor(ColorUtil::SetHDRItensity({1, 0, 0, 0.3f}, 2), 2, 0, 0, 1);
    // The value of 2 comes out as 1 because the last argument is false.
    ExpectColor(ColorUtil::HSVToRGB(0, 1, 2, false), 1, 0, 0, 1);
    float h, s, v;
    ColorUtil::RGBToHSV({0, 0, 1, 0}, h, s, v);
    // Blue lies at 240 of 360 degrees, and hue is kept as a fraction of the circle, hence 2/3.
    EXPECT_NEAR(h, 2.0f / 3.0f, 1e-6);
    EXPECT_FLOAT_EQ(s, 1);
    EXPECT_FLOAT_EQ(v, 1);
}

// One field starts with a capital and the other does not, so the lookups below can differ in case
// from each in turn.
struct Named {
    int Speed = 3;
    std::string plate = "A1";
    GS_RECORD(Named, "convtest.Named", Speed, plate)
};

TEST(ReflectUtil, PropertiesByNameIgnoringCase) {
    engine::Log::SetStderr(false);
    Named n;
    EXPECT_EQ(*ReflectUtil::GetPropertyValue(n, "speed"), refl::Json(3));
    EXPECT_EQ(*ReflectUtil::GetPropertyValue(n, "PLATE"), refl::Json("A1"));
    // A null object gives an empty result, while an unknown name on a real object raises. The cast
    // gives the null pointer the record type.
    EXPECT_FALSE(ReflectUtil::GetPropertyValue(static_cast<const Named*>(nullptr), "Speed"));
    // Starts after the earlier lookups, so the one captured line belongs to the failed lookup.
    engine::LogCapture capture;
    EXPECT_THROW(ReflectUtil::GetPropertyValue(n, "wheels"), std::invalid_argument);
    EXPECT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(ReflectUtil::GetProperties(n), (std::vector<std::string>{"Speed", "plate"}));
    EXPECT_FALSE(ReflectUtil::GetStaticProperty<engine::Color>("Red"));
}

// ---- byte conversions ----

TEST(ConvertUtil, FloatsAndIntegersAreLittleEndian) {
    // 1.0f has the bit pattern 0x3F800000, so its lowest byte comes first and 0x3F last.
    const float one[] = {1.0f};
    EXPECT_EQ(ConvertUtil::FloatArr2ByteArr(one), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F}));
    const int32_t ints[] = {1, -2};
    EXPECT_EQ(ConvertUtil::IntArr2ByteArr(ints), (std::vector<uint8_t>{1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    const int16_t shorts[] = {0x0102, -1};
    EXPECT_EQ(ConvertUtil::ShortArr2ByteArr(shorts), (std::vector<uint8_t>{2, 1, 0xFF, 0xFF}));
    EXPECT_EQ(ConvertUtil::ShortArr2ByteArr({}), (std::vector<uint8_t>{0}));
}

TEST(ConvertUtil, BytesBackToNumbersIgnoreRemainders) {
    // Seven bytes hold one whole float; the three left over are dropped without an error.
    const uint8_t seven[] = {0, 0, 0x80, 0x3F, 1, 2, 3};
    EXPECT_EQ(ConvertUtil::ByteArr2FloatArr(seven), (std::vector<float>{1.0f}));
    const uint8_t eight[] = {0xFF, 0xFF, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(ConvertUtil::ByteArr2IntArr(eight), (std::vector<int32_t>{-1, 1}));
    const uint8_t three[] = {1, 2, 3};
    EXPECT_TRUE(ConvertUtil::ByteArr2IntArr(three).empty());
    EXPECT_TRUE(ConvertUtil::ByteArr2FloatArr({}).empty());
    const int8_t signedBytes[] = {-1, 5, 7, 9, 11, 13, 15, 17};
    EXPECT_EQ(ConvertUtil::SbyteArr2IntArr(signedBytes), (std::vector<int32_t>{-1, 5}));
}

TEST(ConvertUtil, HalvingTakesEverySecondSampleAndRefusesOddCounts) {
    const float four[] = {1, 2, 3, 4};
    // Keeps the samples at index 0 and 2. There is no averaging, which would give 1.5 and 3.5.
    EXPECT_EQ(ConvertUtil::Convert32To16K(four), (std::vector<float>{1, 3}));
    const float three[] = {1, 2, 3};
    EXPECT_THROW(ConvertUtil::Convert32To16K(three), std::out_of_range);
    EXPECT_TRUE(ConvertUtil::Convert32To16K({}).empty());
}

TEST(ConvertUtil, Base64RoundTripsAndRejectsBadText) {
    // The last string is built with an explicit length, since a plain literal would end at its
    // zero byte.
    for (const std::string& s : std::vector<std::string>{"", "a", "ab", "abc", "驾校训练场 Ground", std::string("\0\xff", 2)})
        EXPECT_EQ(ConvertUtil::Base64ToString(ConvertUtil::StaringToBase64(s)), s);
    EXPECT_EQ(ConvertUtil::StaringToBase64("ab"), "YWI=");
    // Blanks and line breaks are skipped, so this reads as "YWJj".
    EXPECT_EQ(ConvertUtil::Base64ToString("YW Jj\n"), "abc");
    // In turn: a length that is not a multiple of four, a digit after padding, a character outside
    // the alphabet, padding alone, and one padding sign too many.
    for (const char* bad : {"YWI", "YW=I", "Y!==", "====", "YWI=="})
        EXPECT_THROW(ConvertUtil::Base64ToString(bad), FormatError) << bad;
}

TEST(ConvertUtil, ArraysAsBracketedText) {
    EXPECT_EQ(ConvertUtil::ArrToString(static_cast<const std::vector<float>*>(nullptr)), "null");
    // Each element is followed by a comma, the last one too, so two numbers give two commas.
    EXPECT_EQ(ConvertUtil::ArrToString(std::vector<float>{0.5f, 2}), "[0.5,2,]");
    EXPECT_EQ(ConvertUtil::ArrToString(std::vector<float>{}), "[]");
    // Floats keep seven significant digits, as 1/3 shows, and exponents have a capital E, a sign
    // and at least two digits.
    EXPECT_EQ(ConvertUtil::ArrToString(std::vector<float>{2.25f, 1.0f / 3, 1e-6f, 1e7f}), "[2.25,0.3333333,1E-06,1E+07,]");
    EXPECT_EQ(ConvertUtil::ListToString(std::vector<std::optional<std::string>>{"a", std::nullopt, "b"}), "[a,,b,]");
    EXPECT_EQ(ConvertUtil::ListToString(std::vector<int>{1, 2}), "[1,2,]");
}

TEST(ConvertUtil, TexturesFromBase64AndCopies) {
    engine::Texture2D source(2, 1);
    source.SetPixel(0, 0, {1, 0, 0, 1});
    source.SetPixel(1, 0, {0, 0, 1, 1});
    source.Apply();
    const auto png = source.EncodeToPNG();
    // The size of the PNG wins over the 8 by 8 asked for: the result is 2 wide.
    auto decoded = ConvertUtil::Base64ToTexture2d(ConvertUtil::ToBase64(png), 8, 8);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 2);
    EXPECT_EQ(decoded->GetPixel(1, 0), engine::Color(0, 0, 1, 1));
    EXPECT_THROW(ConvertUtil::Base64ToTexture2d("@@", 2, 2), FormatError);

    auto copy = ConvertUtil::TextureToTexture2D(source);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width(), 2);
    EXPECT_EQ(copy->GetPixel(0, 0), engine::Color(1, 0, 0, 1));
    EXPECT_THROW(ConvertUtil::Texture2dToBase64("/nonexistent/file.png"), std::runtime_error);
}

}  // namespace
