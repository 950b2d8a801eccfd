/*
 * Checks the initial values of the rule and scene configuration models and what they hold after
 * being read from JSON. Most tests pass a short JSON text to JsonHelper::ToObject and compare the
 * resulting fields, including members that are missing, null or of the wrong type. The enum test
 * pins numeric values and names, so reordering the enumerators would fail it. The last test covers
 * the static RuleCheck::_ruleCheck pointer, which CheckRuleByType forwards to when it is set;
 * being shared state, it is cleared before and after use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/JsonHelper.h"
#include "vehicle/rule/CommonRulesModel.h"
#include "vehicle/rule/GameConfig.h"
#include "vehicle/rule/OtherRuleModel.h"
#include "vehicle/rule/RealSceneConfigModel.h"
#include "vehicle/rule/RuleCheck.h"
#include "vehicle/rule/RuleConfigModel.h"
#include "vehicle/rule/RuleType.h"

using namespace qorvi::Rule;

TEST(GameConfigTest, NewConfigHasZeroPlacementsAndFourEmptyLineNames) {
    GameConfig c;
    for (const Vector6* v : {&c.Position, &c.Rotation, &c.CameraPosition, &c.CameraRotation}) {
        EXPECT_EQ(v->X, "0");
        EXPECT_EQ(v->Y, "0");
        EXPECT_EQ(v->Z, "0");
    }
    // Roads starts as a present but empty list and YellowLine as absent. Neither adds an entry to
    // BoxColliders, while the four single line names appear even when empty, so their positions
    // stay fixed.
    ASSERT_TRUE(c.Roads.has_value());
    EXPECT_TRUE(c.Roads->empty());
    EXPECT_FALSE(c.YellowLine.has_value());
    EXPECT_EQ(c.BoxColliders(), (std::vector<std::string>{"", "", "", ""}));
}

TEST(GameConfigTest, BoxCollidersListLinesThenYellowTipAndRoadsInOrder) {
    auto c = JsonHelper::ToObject<GameConfig>(R"({
        "StartLine":"s","EndLine":"e","NextLine":"n","PreLine":"p",
        "YellowLine":["y1","y2"],"TipLine":["t"],"Roads":["r"],
        "GameMistake":{"m":{"Deduct":5,"DeDuctText":"x","RulesKey":"k"}},
        "Sounds":{"start":"a.wav"},"Position":{"X":"1.5","Y":"2","Z":"-3"}})");
    // The four single names come first, then the yellow, tip and road lists, here 4 + 2 + 1 + 1 =
    // 8 entries.
    EXPECT_EQ(c.BoxColliders(), (std::vector<std::string>{"s", "e", "n", "p", "y1", "y2", "t", "r"}));
    EXPECT_EQ(c.GameMistake.at("m").RulesKey, "k");
    EXPECT_EQ(c.GameMistake.at("m").Deduct, 5);
    EXPECT_EQ(c.Sounds.at("start"), "a.wav");
    EXPECT_EQ(c.Position.X, "1.5");
    EXPECT_EQ(c.Rotation.X, "0");  // a missing member keeps its initial value

    // An explicit null replaces the initial empty Roads list, and BoxColliders must cope with it:
    // only the four single names remain.
    auto none = JsonHelper::ToObject<GameConfig>(R"({"StartLine":"s","Roads":null})");
    EXPECT_EQ(none.BoxColliders(), (std::vector<std::string>{"s", "", "", ""}));
}

TEST(RuleConfigModelTest, MistakesReadByKey) {
    auto m = JsonHelper::ToObject<RuleConfigModel>(
        R"({"Rules":{"speed":3},"Mistakes":{"stall":{"Deduct":10,"DeDuctText":"熄火"}}})");
    ASSERT_TRUE(m.Mistakes.contains("stall"));
    EXPECT_EQ(m.Mistakes.at("stall").Deduct, 10);
    EXPECT_EQ(m.Mistakes.at("stall").DeDuctText, "熄火");
    EXPECT_EQ(m.Rules.at("speed"), 3);
    // Text where a number belongs makes the whole read fail; it is not turned into zero.
    EXPECT_THROW(JsonHelper::ToObject<RuleConfigModel>(R"({"Rules":{"speed":"fast"}})"), std::exception);
}

TEST(RuleModelsTest, OtherRuleAndRouteRecords) {
    OtherRuleModel other;
    EXPECT_TRUE(other.IsShow);
    EXPECT_EQ(other._value, 0);
    auto read = JsonHelper::ToObject<OtherRuleModel>(
        R"({"Key":"k","IsShow":false,"_value":4,"Mistakes":{"a":{"Deduct":1}}})");
    EXPECT_EQ(read.Key, "k");
    EXPECT_FALSE(read.IsShow);
    EXPECT_EQ(read._value, 4);
    EXPECT_EQ(read.Mistakes.at("a").Deduct, 1);
    int heard = 0;
    // Add returns the id that Remove needs; after the removal no handler is left.
    int id = read.OnValueChanged.Add([&](void*, const std::any&) { ++heard; });
    read.OnValueChanged.Remove(id);
    EXPECT_EQ(read.OnValueChanged.Count(), 0);

    auto way = JsonHelper::ToObject<WayConfigModel>(R"({
        "WayNum":"1","IsMustWay":true,"IsMustOrder":true,
        "WayList":[{"Name":"gate","Position":{"X":"1"},"WallAirNames":["w1","w2"]}],
        "WayConfig":{"WayNum":"2"},
        "Mistakes":{"g":{"late":{"Deduct":100,"DeDuctText":"t"}}},
        "Rules":{"g":{"r":7}}})");
    EXPECT_TRUE(way.IsMustWay);
    // Here it is a method, not a field like IsMustWay, and it stays false although the JSON says
    // true.
    EXPECT_FALSE(way.IsMustOrder());
    ASSERT_EQ(way.WayList.size(), 1u);
    EXPECT_EQ(way.WayList[0].Position.X, "1");
    EXPECT_EQ(way.WayList[0].Position.Y, "0");
    EXPECT_EQ(way.WayList[0].WallAirNames, (std::vector<std::string>{"w1", "w2"}));
    // The model can hold another of its own type. The inner one has no further WayConfig, so its
    // pointer stays empty and the nesting ends there.
    ASSERT_TRUE(way.WayConfig);
    EXPECT_EQ(way.WayConfig->WayNum, "2");
    EXPECT_FALSE(way.WayConfig->WayConfig);
    EXPECT_EQ(way.Mistakes.at("g").at("late").Deduct, 100);
    EXPECT_EQ(way.Rules.at("g").at("r"), 7);

    auto common = JsonHelper::ToObject<std::map<std::string, CommonRulesModel>>(
        R"({"k2":{"Rules":{"a":1},"Mistakes":{}}})");
    EXPECT_EQ(common.at("k2").Rules.at("a"), 1);
}

TEST(RuleTypeTest, EnumValuesAndNames) {
    EXPECT_EQ(static_cast<int>(RuleType::K2ItemEnum::XPQB), 2);
    EXPECT_EQ(static_cast<int>(RuleType::K2ItemEnum::CFTC), 4);
    EXPECT_EQ(static_cast<int>(RuleType::K2TypeEnum::Exam), 1);
    EXPECT_EQ(static_cast<int>(RuleType::K2ModeEnum::NormalScene), 1);
    EXPECT_EQ(refl::EnumName(RuleType::K2ItemEnum::DCRK), "DCRK");
}

namespace {
// Counts the calls that reach the virtual CheckRule, so the test can tell that a call was
// forwarded.
struct CountingCheck : RuleCheck {
    int calls = 0;
    void CheckRule(const RuleType&) override { ++calls; }
};
}  // namespace

TEST(RuleCheckTest, ForwardsToTheSharedInstanceOnlyWhenThereIsOne) {
    RuleCheck::_ruleCheck.reset();
    // With no instance set, the call must do nothing and not throw.
    EXPECT_NO_THROW(RuleCheck::CheckRuleByType(RuleType{}));
    auto check = std::make_shared<CountingCheck>();
    RuleCheck::_ruleCheck = check;
    RuleCheck::CheckRuleByType(RuleType{});
    EXPECT_EQ(check->calls, 1);
    RuleCheck::_ruleCheck.reset();
}
