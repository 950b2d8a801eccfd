// The sample-text readers on the JSON forms a device or a proxy may produce:
// spacing, member order, repeated keys, nesting, escapes, non-ASCII text,
// long integers and malformed numbers. Every form reads as a JSON parser
// reads it, whichever way the reader takes internally.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>

#include "livemap/MotionSampleText.h"
#include "livemap/CarController.h"
#include "livemap/EnumDate.h"

// is_empty holds only for a class with no non-static data members and no virtual functions or
// virtual bases, so giving EnumDate a field or a virtual method stops this file from compiling.
static_assert(std::is_empty_v<EnumDate>);

using engine::Vector3;

namespace {

// One row of the position table: the text, whether the read must succeed, and the vector it must
// then give. Rows that must fail leave value as {}, since it is compared only when ok is true.
struct FormCase {
    // A std::string and not a char pointer, because one row carries a NUL byte that has to count
    // towards the length.
    std::string json;
    bool ok;
    Vector3 value;
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of FormCase. A
// failing row is then shown as its JSON text.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.json; }

// Builds an object with n unread members after the three coordinates: ManyMembers(2) gives
// {"x":7,"y":8,"z":9,"k0":0,"k1":1}.
std::string ManyMembers(int n) {
    std::string s = R"({"x":7,"y":8,"z":9)";
    // Each member brings its own leading comma, so the text has no trailing comma for any n, zero
    // included.
    for (int i = 0; i < n; ++i) s += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
    return s + "}";
}

class PosForms : public testing::TestWithParam<FormCase> {};

TEST_P(PosForms, ReadAsJson) {
    // No row expects -9, so a coordinate the reader left alone shows up. The {} row relies on
    // this: it must succeed and overwrite all three with 0.
    Vector3 v(-9, -9, -9);
    ASSERT_EQ(MotionSampleText::ReadPos(GetParam().json, v), GetParam().ok) << GetParam().json;
    // FLOAT_EQ allows 4 units in the last place, so 123456789012345678 can be matched against
    // 1.2345679e17f.
    if (GetParam().ok) {
        EXPECT_FLOAT_EQ(v.x, GetParam().value.x) << GetParam().json;
        EXPECT_FLOAT_EQ(v.y, GetParam().value.y) << GetParam().json;
        EXPECT_FLOAT_EQ(v.z, GetParam().value.z) << GetParam().json;
    } else {
        EXPECT_FLOAT_EQ(v.x, -9) << "a failed read leaves the vector";
    }
}

// The range limit is that of a double, even for members nobody reads: 1.5e300 passes as an extra
// member, while 1e400 and -1e999 fail the whole text. 1e-310 is accepted and becomes 0 as a float.
// The row with an explicit length of 20 is 19 characters of valid JSON plus the NUL, which must be
// refused as trailing text.
INSTANTIATE_TEST_SUITE_P(Texts, PosForms, testing::Values(
    // Valid forms.
    FormCase{" \t\r\n{ \"z\" : 3 ,\n\"y\":2,\t\"x\":1 }\n", true, {1, 2, 3}},
    FormCase{R"({"x":1,"y":2,"z":3,"x":9})", true, {1, 2, 3}},              // the first of a repeated key
    FormCase{R"({"x":-0.0,"y":-0,"z":0.000001e6})", true, {0, 0, 1}},
    FormCase{R"({"x":1E2,"y":2.5e-1,"z":-3.75E+1})", true, {100, 0.25f, -37.5f}},
    FormCase{R"({"x":1,"y":2,"z":3,"t":true,"f":false,"n":null,"s":"a b"})", true, {1, 2, 3}},
    FormCase{R"({"x":1,"y":2,"z":3,"more":{"a":[1,{"b":2}]}})", true, {1, 2, 3}},   // nested members
    FormCase{R"({"x":1,"y":2,"z":3,"name":"\u8f66\n"})", true, {1, 2, 3}},          // escapes
    FormCase{"{\"x\":1,\"y\":2,\"z\":3,\"\xe8\xbd\xa6\":\"\xe8\xbd\xa6\"}", true, {1, 2, 3}},   // UTF-8
    FormCase{R"({"\u0078":5,"y":2,"z":3})", true, {5, 2, 3}},                 // an escaped key
    FormCase{R"({"x":"\u0035","y":2,"z":3})", true, {5, 2, 3}},               // an escaped decimal text
    FormCase{R"({"x":123456789012345678,"y":-123456789012345678,"z":0})", true,
             {1.2345679e17f, -1.2345679e17f, 0}},
    FormCase{R"({"x":12345678901234567890,"y":-9223372036854775808,"z":0})", true,
             {1.2345679e19f, -9.223372e18f, 0}},                               // beyond 63 bits
    FormCase{R"({"x":0.1234567890123456789,"y":1.00000000000000000000001,"z":-123456789012345.6})", true,
             {0.12345679f, 1, -1.2345679e14f}},                                // long mantissas
    FormCase{R"({"x":0.000000000000000000000000125,"y":0e7,"z":1e-310})", true, {1.25e-25f, 0, 0}},
    FormCase{R"({"x":1,"y":2,"z":3,"big":1.5e300,"tiny":-2.5e-300})", true, {1, 2, 3}},
    FormCase{ManyMembers(30), true, {7, 8, 9}},
    FormCase{R"({})", true, {0, 0, 0}},
    // Malformed numbers.
    FormCase{R"({"x":01,"y":0,"z":0})", false, {}},
    FormCase{R"({"x":1.,"y":0,"z":0})", false, {}},
    FormCase{R"({"x":.5,"y":0,"z":0})", false, {}},
    FormCase{R"({"x":-,"y":0,"z":0})", false, {}},
    FormCase{R"({"x":1e,"y":0,"z":0})", false, {}},
    FormCase{R"({"x":+1,"y":0,"z":0})", false, {}},
    FormCase{R"({"x":0x10,"y":0,"z":0})", false, {}},
    FormCase{R"({"x":1e400,"y":0,"z":0})", false, {}},
    FormCase{R"({"x":1,"y":2,"z":3,"unread":-1e999})", false, {}},   // out of range even when not read
    // Malformed objects.
    FormCase{R"({"x":1,"y":2,"z":3,})", false, {}},
    FormCase{R"({"x":1 "y":2,"z":3})", false, {}},
    FormCase{R"({"x":1,"y":2,"z":3} x)", false, {}},
    FormCase{R"({"x":1,"y":2,"z":3}{})", false, {}},
    FormCase{R"({x:1,"y":2,"z":3})", false, {}},
    FormCase{R"({"x":1,"y":2,"z":3,"t":tru})", false, {}},
    FormCase{R"({"x":1,"y":2,"z":3,"s":"open})", false, {}},
    FormCase{std::string("{\"x\":1,\"y\":2,\"z\":3,\"s\":\"a\x01\"}"), false, {}},   // raw control character
    FormCase{std::string("{\"x\":1,\"y\":2,\"z\":3}\0", 20), false, {}},
    FormCase{"{\"x\":1,\"y\":2,\"z\":3,\"s\":\"\xff\"}", false, {}},                    // not UTF-8
    FormCase{R"({"x":[1],"y":0,"z":0})", false, {}},                              // a needed member nested
    FormCase{R"("x")", false, {}},
    FormCase{"   ", false, {}}));

struct GearCase {
    const char* json;
    bool ok;
    // Compared only when ok is true; the None in failing rows is filler.
    GearsType gear;
};
class GearForms : public testing::TestWithParam<GearCase> {};
TEST_P(GearForms, ReadAsJson) {
    RobotCarStateModel m;
    ASSERT_EQ(MotionSampleText::ReadInfo(GetParam().json, m), GetParam().ok) << GetParam().json;
    if (GetParam().ok) {
        EXPECT_EQ(m.gearsType, GetParam().gear) << GetParam().json;
    }
}
// A gear may come as null, a name or an integer, but 2.0 is refused although its value is whole.
// The last two rows catch narrowing: 4294967296 is 2^32 and would wrap to 0, a valid None, if cut
// to 32 bits.
INSTANTIATE_TEST_SUITE_P(Texts, GearForms, testing::Values(
    GearCase{R"({"GearsType":null})", true, GearsType::None},
    GearCase{R"({"GearsType":"ReverseGear"})", true, GearsType::ReverseGear},
    GearCase{R"({"GearsType":"\u0044"})", true, GearsType::D},
    GearCase{R"({"GearsType":-0})", true, GearsType::None},
    GearCase{R"({"GearsType":2.0})", false, GearsType::None},
    GearCase{R"({"GearsType":true})", false, GearsType::None},
    GearCase{R"({"GearsType":4294967296})", false, GearsType::None},
    GearCase{R"({"GearsType":18446744073709551615})", false, GearsType::None}));

// Latitude comes from s23 and longitude from s22, each as a number or as decimal text.
TEST(LatLonForms, NumbersTextsAndNull) {
    double lat = 0, lon = 0;
    // The unread keys s1 and s2 are there because s2 is a prefix of both wanted keys, so only a
    // whole-key match works. Text may have spaces around it and a plus sign, unlike a bare JSON
    // number, where +1 is malformed.
    ASSERT_TRUE(MotionSampleText::ReadLatLon(R"({"s1":"1","s23":23.125,"s22":" +113.5 ","s2":{"a":1}})", lat, lon));
    EXPECT_DOUBLE_EQ(lat, 23.125);
    EXPECT_DOUBLE_EQ(lon, 113.5);
    // Null is no coordinate, though it is a valid gear above; one unusable member fails the pair.
    EXPECT_FALSE(MotionSampleText::ReadLatLon(R"({"s23":null,"s22":"113.5"})", lat, lon));
    EXPECT_FALSE(MotionSampleText::ReadLatLon(R"({"s23":"23.1","s22":""})", lat, lon));
    // Both values are readable here, yet the trailing comma after them still fails the read.
    EXPECT_FALSE(MotionSampleText::ReadLatLon(R"({"s23":"23.1","s22":"113.5",})", lat, lon));
}

}  // namespace
