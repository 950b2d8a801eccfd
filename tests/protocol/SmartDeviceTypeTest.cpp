// Kind texts written into and read out of the envelope's msgType.
#include <climits>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "protocol/KindTextCache.h"
#include "protocol/SmartDeviceType.h"

namespace {

// The kind is a plain integer so that a case can expect values outside the enum, such as 42 or
// INT_MIN.
struct KindCase {
    const char* name;
    const char* text;
    std::int32_t kind;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class KindFromMsgType : public testing::TestWithParam<KindCase> {};

TEST_P(KindFromMsgType, ReadsTheKind) {
    EXPECT_EQ(static_cast<std::int32_t>(protocol::KindFromMsgType(GetParam().text)), GetParam().kind);
}

// The kind is the part between the first and second dot, trimmed of white space; what stands
// before the first dot is ignored. A name must match in case. A decimal is taken if it fits an
// int32, member or not: 42 comes back as 42, so callers who need a member must check IsMember.
// 2147483647 is accepted, while 2147483648 gives 0, as does any text that can't be read.
INSTANTIATE_TEST_SUITE_P(
    Texts, KindFromMsgType,
    testing::Values(
        KindCase{"ExactMemberName", "smartDevice.RobotMotionTrailResult", 23},
        KindCase{"LowerCaseIsNoMember", "smartDevice.robotmotiontrailresult", 0},
        KindCase{"NoDot", "RobotMotionTrailResult", 0},
        KindCase{"OtherPrefix", "other.RobotMotionTrailResult", 23},
        KindCase{"EmptyPrefix", ".HeartbeatReq", 18},
        KindCase{"TrailingPart", "smartDevice.RobotMotionTrailResult.more.parts", 23},
        KindCase{"SurroundingWhiteSpace", "smartDevice. \tHeartbeatReq \n", 18},
        KindCase{"Decimal", "smartDevice.23", 23},
        KindCase{"DecimalWithPlus", "smartDevice.+23", 23},
        KindCase{"DecimalNotHandled", "smartDevice.42", 42},
        KindCase{"NegativeDecimal", "smartDevice.-1", -1},
        KindCase{"Int32Max", "smartDevice.2147483647", INT_MAX},
        KindCase{"Int32Min", "smartDevice.-2147483648", INT_MIN},
        KindCase{"AboveInt32", "smartDevice.2147483648", 0},
        KindCase{"FarOutOfRange", "smartDevice.99999999999", 0},
        KindCase{"DigitsThenLetters", "smartDevice.23abc", 0},
        KindCase{"SignOnly", "smartDevice.+", 0},
        KindCase{"Empty", "", 0},
        KindCase{"OnlyPrefix", "smartDevice.", 0},
        KindCase{"OnlyDot", ".", 0},
        KindCase{"HeartBeatCapitalB", "smartDevice.ScreenCallingHeartBeatReq", 41},
        KindCase{"HeartbeatSmallBIsNoMember", "smartDevice.ScreenCallingHeartbeatReq", 0},
        KindCase{"MessageNameIsNoKind", "smartDevice.SystemBreakResultResp", 0},
        KindCase{"KindSpelling", "smartDevice.SmartDeviceBreakResultResp", 30},
        KindCase{"Misspelt", "smartDevice.UnkownException", 0},
        KindCase{"Login", "smartDevice.WebQorviAppLoginReq", 4}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(KindText, EveryMemberRoundTripsThroughItsText) {
    // Relies on the members being numbered from 0 without gaps.
    for (int value = 0; value < protocol::SmartDeviceTypeCount; ++value) {
        const auto kind = static_cast<SmartDeviceType>(value);
        const std::string text = protocol::KindText(kind);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. It is fatal because substr(12) below skips the twelve characters of the
        // prefix and would throw on a shorter text.
        ASSERT_EQ(text.rfind("smartDevice.", 0), 0u) << value;
        EXPECT_EQ(text.substr(12), protocol::KindName(kind));
        EXPECT_EQ(protocol::KindFromMsgType(text), kind) << text;
        EXPECT_EQ(protocol::KindFromName(protocol::KindName(kind)), kind);
    }
}

// Kind names are not derived from message names: the kind has ScreenCallingHeartBeatReq with a
// capital B, the message ScreenCallingHeartbeatReqMessage with a small one. These texts travel in
// the envelope, so respelling one would make it unreadable to a peer that compares case.
TEST(KindText, SpellingsAsDeclared) {
    EXPECT_EQ(protocol::KindText(SmartDeviceType::WebQorviAppLoginReq), "smartDevice.WebQorviAppLoginReq");
    EXPECT_EQ(protocol::KindText(SmartDeviceType::ScreenCallingHeartBeatReq),
              "smartDevice.ScreenCallingHeartBeatReq");
    EXPECT_EQ(protocol::KindText(SmartDeviceType::RobotMotionTrailResult), "smartDevice.RobotMotionTrailResult");
    EXPECT_EQ(protocol::KindName(SmartDeviceType::UnkownException), "UnkownException");
    EXPECT_EQ(protocol::KindName(SmartDeviceType::PhoneErrorCourseInfoResult), "PhoneErrorCourseInfoResult");
    EXPECT_EQ(static_cast<int>(SmartDeviceType::ScreenCallingHeartBeatReq), 41);
}

TEST(KindText, ValuesThatAreNoMemberHaveNoNameAndNoText) {
    // Covers both sides of the range, including 42, the value right after
    // ScreenCallingHeartBeatReq.
    for (std::int32_t value : {-1, 42, 1000, INT_MIN, INT_MAX}) {
        const auto kind = static_cast<SmartDeviceType>(value);
        EXPECT_FALSE(protocol::IsMember(kind));
        EXPECT_EQ(protocol::KindName(kind), "");
        EXPECT_EQ(protocol::KindText(kind), "");
    }
    // The optional tells an unknown name apart from the member whose value is 0, which
    // KindFromMsgType can't do.
    EXPECT_FALSE(protocol::KindFromName("heartbeatreq").has_value());
    EXPECT_FALSE(protocol::KindFromName("").has_value());
}

}  // namespace

// The remembered text must never answer for a different one.
TEST(KindTextCache, AnswersEachTextAsTheKindRuleDoes) {
    protocol::KindTextCache cache;
    // The order matters. The repeated first text can be answered from memory, the following ones
    // must displace or bypass it, and the last returns to the first text after others came
    // between.
    for (std::string_view text : {"smartDevice.RobotMotionTrailResult", "smartDevice.RobotMotionTrailResult",
                                  "smartDevice.Foo", "smartDevice.HeartbeatReq", "smartDevice.99999999999",
                                  "smartDevice.23", "", "smartDevice.RobotMotionTrailResult"}) {
        const SmartDeviceType rule = protocol::KindFromMsgType(text);
        // The cache is expected to answer with members only, so a kind outside the enum counts as
        // UnkownException.
        EXPECT_EQ(cache.Kind(text), protocol::IsMember(rule) ? rule : SmartDeviceType::UnkownException) << text;
    }
}
