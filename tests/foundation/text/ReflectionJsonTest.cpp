/*
 * Covers the reflection tables that the GS_ macros attach to types and the JSON reading and
 * writing built on them. Sample records and enums are declared first, then looked up by name,
 * created through a factory, and sent through JsonHelper in both directions. Writing follows the
 * declared field order, while reading accepts several loose spellings but raises JsonReadError for
 * a value that does not fit its field. The closing test shows what a derived type gets with and
 * without its own field list.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "foundation/JsonHelper.h"
#include "foundation/Reflection.h"

namespace reflsample {

// The gap between 1 and 6 leaves values such as 4 without a name, which the enumeration test
// relies on.
enum class GearsType { None = 0, FirstGear = 1, ReverseGear = 6 };
GS_ENUM(GearsType, "com.qorvi.Car.GearsType", None, FirstGear, ReverseGear)

struct Outer {
    // An enum nested in a class is registered with a plus sign between the outer and the inner
    // name; the short name is the part after it.
    enum Inner { A = 3, B = 7 };
    GS_ENUM_IN_CLASS(Inner, "reflsample.Outer+Inner", A, B)
};

struct CarState {
    float CurCarSpeed = 0;
    GearsType gearsType = GearsType::None;
    // The second field goes by "GearsType" in JSON and in lookups, not by the name of its C++
    // member.
    GS_RECORD_WITH(CarState, "reflsample.CarState", GS_FIELD(CurCarSpeed), GS_FIELD_AS(gearsType, "GearsType"))
};

// One field for each kind of value the JSON code is tested with. The default of 7 for count is not
// zero on purpose of the null test: it shows whether a null overwrote the number.
struct Sample {
    std::string name;
    int count = 7;
    double ratio = 0;
    bool on = false;
    std::optional<std::string> note;
    std::vector<int> values;
    std::vector<uint8_t> bytes;
    DateTime when;
    engine::Vector3 pos;
    CarState state;
    GS_RECORD(Sample, "reflsample.Sample", name, count, ratio, on, note, values, bytes, when, pos, state)
};

struct Base { virtual ~Base() = default; virtual std::string Who() const = 0; };
struct Made : Base {
    std::string Who() const override { return "made"; }
    GS_RECORD(Made, "com.qorvi.Util.Made")
};

}  // namespace reflsample

using namespace reflsample;

// The short name begins after the last dot or plus sign, so "a.Outer+Inner" gives "Inner".
TEST(Reflection, NamesAndFieldOrder) {
    EXPECT_EQ(refl::FullName<Sample>(), "reflsample.Sample");
    EXPECT_EQ(refl::ShortName<Sample>(), "Sample");
    EXPECT_EQ(refl::ShortNameOf("a.Outer+Inner"), "Inner");
    EXPECT_EQ(refl::FieldNames<CarState>(), (std::vector<std::string>{"CurCarSpeed", "GearsType"}));
    EXPECT_EQ(refl::FieldCount<Sample>(), 10u);
    EXPECT_FALSE(refl::Record<int>);
    EXPECT_FALSE(refl::Record<std::string>);
}

// A key joins the full type name and the member name with an underscore. A value without a name is
// printed as digits, and text in digits is parsed by value after blanks are trimmed, so " 6 "
// gives ReverseGear.
TEST(Reflection, EnumerationTables) {
    EXPECT_EQ(refl::EnumKey(GearsType::ReverseGear), "com.qorvi.Car.GearsType_ReverseGear");
    EXPECT_EQ(refl::EnumKey(Outer::B), "reflsample.Outer+Inner_B");
    EXPECT_EQ(refl::EnumToString(static_cast<GearsType>(4)), "4");
    EXPECT_EQ(refl::EnumParse<GearsType>("FirstGear"), GearsType::FirstGear);
    // Case counts unless the second argument is true.
    EXPECT_EQ(refl::EnumParse<GearsType>("firstgear"), std::nullopt);
    EXPECT_EQ(refl::EnumParse<GearsType>("firstgear", true), GearsType::FirstGear);
    EXPECT_EQ(refl::EnumParse<GearsType>(" 6 "), GearsType::ReverseGear);
    EXPECT_EQ(refl::EnumParse<GearsType>("99999999999"), std::nullopt);  // outside 32 bits
    EXPECT_EQ(refl::EnumParse<GearsType>("-"), std::nullopt);
    EXPECT_EQ(refl::EnumCount<GearsType>(), 3u);
}

// Registration has to come before Create. One Register call makes the type reachable by full and
// by short name, and an unregistered name gives an empty result instead of an exception.
TEST(Reflection, FactoryCreatesRegisteredTypesOnly) {
    refl::Factory<Base>::Register<Made>();
    auto full = refl::Factory<Base>::Create("com.qorvi.Util.Made");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->Who(), "made");
    EXPECT_TRUE(refl::Factory<Base>::Create("Made"));
    EXPECT_FALSE(refl::Factory<Base>::Create("System.IO.File"));
}

// Two kinds of failure are kept apart: an unknown field name returns false, while a known field
// with an unreadable value throws. Text is converted to the field's type, so "12.5" becomes 12.5f.
TEST(Reflection, SetAndGetByName) {
    CarState s;
    EXPECT_TRUE(refl::SetFieldJson(s, "CurCarSpeed", refl::Json("12.5")));
    EXPECT_FLOAT_EQ(s.CurCarSpeed, 12.5f);
    EXPECT_TRUE(refl::SetFieldJson(s, "gearstype", refl::Json("ReverseGear"), true));
    EXPECT_EQ(s.gearsType, GearsType::ReverseGear);
    EXPECT_FALSE(refl::SetFieldJson(s, "missing", refl::Json(1)));
    EXPECT_THROW(refl::SetFieldJson(s, "CurCarSpeed", refl::Json("fast")), refl::JsonReadError);
    // An enum set by name is read back as its number.
    EXPECT_EQ(*refl::GetFieldJson(s, "GearsType"), refl::Json(6));
}

// ---- JSON helper ----

TEST(JsonHelper, WritesFieldsInOrderWithTheFixedDateFormat) {
    Sample s;
    s.name = "a";
    s.values = {1, 2};
    s.bytes = {0, 255};
    // The 500 milliseconds separate the two writers: the fixed format of ToJsonStr drops them,
    // while ToJson keeps them as ".5" unless it is given a format.
    s.when = DateTime(2024, 3, 5, 7, 8, 9, 500);
    // 0.1f must be written as 0.1; widened to double first, it would show extra digits such as
    // 0.10000000149.
    s.pos = {1.5f, 0.1f, -2};
    s.state.gearsType = GearsType::FirstGear;
    EXPECT_EQ(JsonHelper::ToJsonStr(s),
              R"({"name":"a","count":7,"ratio":0.0,"on":false,"note":null,"values":[1,2],"bytes":[0,255],)"
              R"("when":"2024-03-05 07:08:09","pos":{"x":1.5,"y":0.1,"z":-2.0},)"
              R"("state":{"CurCarSpeed":0.0,"GearsType":1}})");
    EXPECT_NE(JsonHelper::ToJson(s).find(R"("when":"2024-03-05T07:08:09.5")"), std::string::npos);
    EXPECT_NE(JsonHelper::ToJson(s, "yyyy/MM/dd").find(R"("when":"2024/03/05")"), std::string::npos);
}

TEST(JsonHelper, WritesMapsInTheirOwnOrderAndPlainValues) {
    // A std::map would sort "a" before "z"; this map keeps insertion order, and the writer has to
    // respect that.
    nlohmann::ordered_map<std::string, std::string> m;
    m["z"] = "1";
    m["a"] = "2";
    EXPECT_EQ(JsonHelper::ToJsonStr(m), R"({"z":"1","a":"2"})");
    EXPECT_EQ(JsonHelper::ToJsonStr(std::vector<std::string>{"x", "y"}), R"(["x","y"])");
    EXPECT_EQ(JsonHelper::ToJsonStr(true), "true");
    EXPECT_EQ(JsonHelper::ToJsonStr(std::string("t\"x")), R"("t\"x")");
}

// The input bends several rules at once: field and enum names in another case, a number given as
// text, a whole number for a double, and an unknown member that is skipped. Fields missing from
// the text keep their defaults.
TEST(JsonHelper, ReadsLeniently) {
    auto s = JsonHelper::ToObject<Sample>(
        R"({"NAME":"b","count":"12","ratio":3,"extra":{"deep":1},"note":null,"when":"2024-03-05 07:08:09",)"
        R"("pos":{"x":1.5,"y":0.0,"z":-2.0},"state":{"GearsType":"reversegear"}})");
    EXPECT_EQ(s.name, "b");
    EXPECT_EQ(s.count, 12);
    EXPECT_DOUBLE_EQ(s.ratio, 3);
    EXPECT_EQ(s.note, std::nullopt);
    EXPECT_EQ(s.when, DateTime(2024, 3, 5, 7, 8, 9));
    EXPECT_EQ(s.pos.x, 1.5f);
    EXPECT_EQ(s.pos.z, -2.0f);
    EXPECT_EQ(s.state.gearsType, GearsType::ReverseGear);

    auto kept = JsonHelper::ToObject<Sample>(R"({"count":null})");
    EXPECT_EQ(kept.count, 7);  // null leaves a number as it was
}

struct BadRead {
    const char* json;
};
class RejectsValue : public testing::TestWithParam<BadRead> {};
TEST_P(RejectsValue, WithAReadError) {
    EXPECT_THROW(JsonHelper::ToObject<Sample>(GetParam().json), refl::JsonReadError) << GetParam().json;
}
// Lenient reading ends here: "12" is accepted for count, but "x" is no number, 1.5 has a fraction
// and 1e20 does not fit an int. The others give the wrong JSON shape, an unreadable date or an
// unknown enum name.
INSTANTIATE_TEST_SUITE_P(Values, RejectsValue, testing::Values(
    BadRead{R"({"count":"x"})"}, BadRead{R"({"count":1.5})"}, BadRead{R"({"count":1e20})"},
    BadRead{R"({"values":{}})"}, BadRead{R"({"pos":[1,2,3]})"}, BadRead{R"({"on":"yes"})"},
    BadRead{R"({"when":"soon"})"}, BadRead{R"({"state":{"GearsType":"Fifth"}})"}, BadRead{R"([1])"}));

TEST(JsonHelper, AbsentTextGivesTheEmptyValue) {
    auto v = JsonHelper::ToObject<engine::Vector3>(std::nullopt);
    EXPECT_EQ(v.x, 0);
    auto q = JsonHelper::ToObject<engine::Quaternion>(std::nullopt);
    EXPECT_EQ(q.w, 0);  // not the identity
    // A member missing from the text does not bring back an identity rotation either: w stays 0.
    auto q2 = JsonHelper::ToObject<engine::Quaternion>(R"({"x":0.5})");
    EXPECT_EQ(q2.x, 0.5f);
    EXPECT_EQ(q2.w, 0);
    EXPECT_FALSE(JsonHelper::ToObject<std::optional<Sample>>(std::nullopt));
    EXPECT_FALSE(JsonHelper::ToObject<std::shared_ptr<Sample>>("null"));
    EXPECT_FALSE(JsonHelper::ToList<int>(std::nullopt));
    EXPECT_EQ(*JsonHelper::ToList<int>("[1,2]"), (std::vector<int>{1, 2}));
    EXPECT_FALSE(JsonHelper::ToJson(std::nullopt));
    EXPECT_EQ((*JsonHelper::ToJson(std::string(R"({"a":1})")))["a"], 1);
    // Broken syntax raises the JSON library's own parse_error, whereas well-formed text of the
    // wrong shape raises JsonReadError, so callers that catch one do not necessarily catch the
    // other.
    EXPECT_THROW(JsonHelper::ToObject<Sample>("{"), nlohmann::json::parse_error);
}

struct ValidCase {
    const char* text;
    bool valid;
};
class ValidJson : public testing::TestWithParam<ValidCase> {};
TEST_P(ValidJson, Answers) { EXPECT_EQ(JsonHelper::IsValidJson(GetParam().text), GetParam().valid) << GetParam().text; }
// Besides being well formed, the text must be an object or an array: 5 and "x" are legal JSON
// values and still answer false.
INSTANTIATE_TEST_SUITE_P(Texts, ValidJson, testing::Values(
    ValidCase{"  {}  ", true}, ValidCase{"{", false}, ValidCase{"5", false}, ValidCase{"[1,2", false},
    ValidCase{"[1,2]", true}, ValidCase{"{\"a\":}", false}, ValidCase{"", false}, ValidCase{"\"x\"", false}));

// The "&nbsp;" sequences are removed, not turned into blanks. Text that does not parse gives an
// empty object, but a parsed array raises an error.
TEST(JsonHelper, JObjectDropsNbspAndFallsBackToEmpty) {
    auto j = JsonHelper::ToJObject(R"({"a":"x&nbsp;y&nbsp;"})");
    EXPECT_EQ(j["a"], "xy");
    EXPECT_TRUE(JsonHelper::ToJObject("not json").empty());
    EXPECT_THROW(JsonHelper::ToJObject("[1]"), refl::JsonReadError);
}

namespace reflsample {
struct BaseRecord {
    int id = 0;
    GS_RECORD(BaseRecord, "reflsample.BaseRecord", id)
};
// The field list names id again because a derived list stands in place of the inherited one.
struct Derived : BaseRecord {
    std::string plate;
    GS_RECORD(Derived, "reflsample.Derived", id, plate)
};
// Without a list of its own, this type inherits the one of BaseRecord, so hidden is not written
// and the full name is that of the base.
struct Unlisted : BaseRecord {
    int hidden = 5;
};
}  // namespace reflsample

TEST(Reflection, DerivedRecordsListBaseFieldsOrFallBackToTheBase) {
    Derived d;
    d.id = 3;
    d.plate = "A1";
    EXPECT_EQ(JsonHelper::ToJsonStr(d), R"({"id":3,"plate":"A1"})");
    EXPECT_EQ(JsonHelper::ToObject<Derived>(R"({"id":4,"plate":"B"})").id, 4);
    Unlisted u;
    u.id = 9;
    EXPECT_EQ(JsonHelper::ToJsonStr(u), R"({"id":9})");  // only what the base declares
    EXPECT_EQ(refl::FullName<Unlisted>(), "reflsample.BaseRecord");
}
