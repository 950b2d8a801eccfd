// Decoding single state frames: ranges, checksum, switch bits, text form.
#include <gtest/gtest.h>

#include "vehicle/simulator/State.h"
#include "vehicle/simulator/StateConfig.h"
#include "vehicle/simulator/StateStrData.h"
#include "tests/vehicle/simulator/SimulatorTestSupport.h"

using namespace NewSimulator;
using simtest::Channels;
using simtest::StateFrame;

namespace {

// One normal range, one reversed and one with equal ends, so a single frame exercises each case.
// The handbrake and spare channels keep their defaults.
StateConfig Ranges() {
    StateConfig c;
    c.wheelPosMin = -1000;
    c.wheelPosMax = 1000;
    c.throttleMin = 1000;  // reversed
    c.throttleMax = 0;
    c.brakeMin = 0;
    c.brakeMax = 500;
    c.srcClutchMin = 100;  // equal ends
    c.srcClutchMax = 100;
    return c;
}

struct RangeCase {
    const char* name;
    Channels ch;
    float wheel, throttle, brake, clutch;
};
class StateRanges : public testing::TestWithParam<RangeCase> {};

// A reversed range still runs from 0 to 1: throttle 500 between 1000 and 0 gives (500 - 1000) / (0
// - 1000) = 0.5. Raw values past either end are clamped, so throttle 65535 gives 0 and brake 60000
// gives 1, while brake 9 of 500 gives 0.018. Clutch has equal ends and gives 0 whatever the raw
// value.
TEST_P(StateRanges, ChannelsScaleIntoTheirRanges) {
    const RangeCase& c = GetParam();
    const State s(StateFrame(c.ch), Ranges());
    EXPECT_FLOAT_EQ(s.WheelPos(), c.wheel);
    EXPECT_FLOAT_EQ(s.Throttle(), c.throttle);
    EXPECT_FLOAT_EQ(s.Brake(), c.brake);
    EXPECT_FLOAT_EQ(s.Clutch(), c.clutch);
    EXPECT_FLOAT_EQ(s.SpareA(), 0.0f);  // no range: 0
    EXPECT_TRUE(s.Valid());
}

INSTANTIATE_TEST_SUITE_P(
    Frames, StateRanges,
    testing::Values(RangeCase{"AtMinimum", {.wheel = -1000, .throttle = 1000, .brake = 0, .clutch = 100}, -1, 0, 0, 0},
                    RangeCase{"AtMaximum", {.wheel = 1000, .throttle = 0, .brake = 500, .clutch = 7}, 1, 1, 1, 0},
                    RangeCase{"Midpoint", {.wheel = 0, .throttle = 500, .brake = 250}, 0, 0.5f, 0.5f, 0},
                    RangeCase{"BeyondTheEnds", {.wheel = -32768, .throttle = 65535, .brake = 60000}, -1, 0, 1, 0},
                    RangeCase{"BeyondTheTop", {.wheel = 32767, .throttle = 0, .brake = 9}, 1, 1, 0.018f, 0}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(StateChecksum, SumOfBytesOneToTwentyModulo256) {
    // Bytes 1..20 summing to 0x1A3 with 0xA3 in byte 21 are valid.
    std::vector<uint8_t> f(23, 0);
    // 0xFF + 0xA4 = 0x1A3, which passes 255, so the test tells the full sum kept in validValue
    // from its low byte 0xA3 that is compared with byte 21.
    f[0] = 0x55;
    f[1] = 0xFF;
    f[2] = 0xA4;
    f[21] = 0xA3;
    f[22] = 0x16;
    State s(f, StateConfig{});
    EXPECT_EQ(s.validValue, 0x1A3);
    EXPECT_TRUE(s.Valid());
    f[21] = 0xA2;
    s.SetState(f, StateConfig{});
    EXPECT_FALSE(s.Valid());
    // The next frame's validity is its own.
    s.SetState(StateFrame({}), StateConfig{});
    EXPECT_TRUE(s.Valid());
    // The right checksum is put back so that the wrong end byte alone makes the frame invalid.
    f[21] = 0xA3;
    f[22] = 0x17;
    s.SetState(f, StateConfig{});
    EXPECT_FALSE(s.Valid());
}

// 22 bytes is one short of a frame. It has to throw rather than be marked invalid, as a wrong
// checksum is.
TEST(StateChecksum, ShortFrameIsRefused) {
    State s;
    EXPECT_THROW(s.InitByByteData(std::vector<uint8_t>(22, 0x55)), std::invalid_argument);
}

struct GearCase {
    uint16_t bitsA;
    Gear gear;
};
class StateGear : public testing::TestWithParam<GearCase> {};
// The lowest set bit from 8 upwards decides: bits 9 and 11 together give R2, and bit 10 beats the
// reverse bit 13. With no gear bit set the result is R0.
TEST_P(StateGear, FirstSetGearBitWins) {
    const State s(StateFrame({.a = GetParam().bitsA}), StateConfig{});
    EXPECT_EQ(s.Gear(), GetParam().gear);
}
INSTANTIATE_TEST_SUITE_P(Bits, StateGear,
                         testing::Values(GearCase{0, Gear::R0}, GearCase{1 << 8, Gear::R1},
                                         GearCase{(1 << 9) | (1 << 11), Gear::R2}, GearCase{1 << 12, Gear::R5},
                                         GearCase{1 << 13, Gear::RR}, GearCase{(1 << 13) | (1 << 10), Gear::R3}));

// The words have bits 15, 7 and 0, then 15, 9 and 0, then 7, 6 and 0 set. These nine bits match
// the nine switches expected to be true, and the false ones check that neighbouring bits do not
// leak in.
TEST(StateSwitches, BitsOfTheThreeWords) {
    const State s(StateFrame({.a = 0x8081, .b = 0x8201, .c = 0xC1}), StateConfig{});
    EXPECT_TRUE(s.KEYACC());
    EXPECT_FALSE(s.KEYON());
    EXPECT_TRUE(s.Horn());
    EXPECT_TRUE(s.TurnRightbeam());
    EXPECT_FALSE(s.TurnLeftbeam());
    EXPECT_TRUE(s.Wiper());
    EXPECT_TRUE(s.HeadLight());
    EXPECT_FALSE(s.Highbeam());
    EXPECT_TRUE(s.DataBspareF());
    EXPECT_TRUE(s.EmergencyLightSignalB());
    EXPECT_TRUE(s.MagLock());
    EXPECT_TRUE(s.DataCspareA());
    EXPECT_FALSE(s.Taillight());
}

// -2 and 0xFFFE are the same two bytes on the wire, so only the type each channel is read as makes
// the results differ.
TEST(StateRaw, WheelIsSignedTheOthersUnsigned) {
    const State s(StateFrame({.wheel = -2, .throttle = 0xFFFE}), StateConfig{});
    EXPECT_EQ(s.srcWheelPos, -2);
    EXPECT_EQ(s.srcThrottle, 0xFFFE);
    EXPECT_EQ(s.packageHead, 0x55);
    EXPECT_EQ(s.packageEnd, 0x16);
}

// Equal bounds give 0 on the input side, where a division by zero would loom, and also on the
// output side, where 1 to 1 might suggest 1. In the short variant -500 lies a quarter of the way
// from -1000 to 1000, and a quarter of the way from -1 to 1 is -0.5.
TEST(StateRange, ShortVariantMatchesAndEqualBoundsGiveZero) {
    EXPECT_FLOAT_EQ(State::SloveRange(5, 5, 5, 0, 1), 0.0f);
    EXPECT_FLOAT_EQ(State::SloveRange(5, 0, 10, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(State::SlowveRangeShort(-500, -1000, 1000, -1, 1), -0.5f);
    EXPECT_FLOAT_EQ(State::SlowveRangeShort(3, 3, 3, 0, 1), 0.0f);
}

TEST(StateText, PiecesOfFortySixDigits) {
    // Two hex digits for each of the 23 frame bytes. The words count up from 1, so a piece cut at
    // the wrong offset shows up as a wrong number.
    const std::string text = "55140001000200030004000500060007000800090A0B16";
    ASSERT_EQ(text.size(), 46u);
    const StateStrData d(text);
    ASSERT_TRUE(d.IsSet());
    EXPECT_EQ(d.ToString(),
              "packageHead:55, length:14, WheelPos:0001, throttle:0002, brake:0003, srcClutch:0004, "
              "srcHandbrake:0005, spareA:0006, spareB:0007, inputDataA:0008, inputDataB:0009, inputDataC:0A, "
              "verifiedData:0B, packageEnd:16,");
    const State s(text);
    EXPECT_EQ(s.srcWheelPos, 1);
    EXPECT_EQ(s.srcHandbrake, 5);
    EXPECT_EQ(s.inputDataC, 0x0A);
    EXPECT_FLOAT_EQ(s.Throttle(), 0.0f);  // no ranges in the text
    // One digit too few and one too many: the split leaves every piece unset, and building a State
    // from such text throws.
    for (const std::string& bad : {text.substr(0, 45), text + "0"}) {
        const StateStrData u(bad);
        EXPECT_FALSE(u.IsSet());
        EXPECT_FALSE(u.inputDataA.has_value());
        EXPECT_EQ(u.ToString(), "packageHead:, length:, WheelPos:, throttle:, brake:, srcClutch:, srcHandbrake:, "
                                "spareA:, spareB:, inputDataA:, inputDataB:, inputDataC:, verifiedData:, packageEnd:,");
        EXPECT_THROW(State{bad}, std::invalid_argument);
    }
    // The length is right here, so it is the non-hex digits that have to be refused.
    EXPECT_THROW(State{"ZZ" + text.substr(2)}, std::invalid_argument);
}

TEST(StateConfigText, ListsTheFourteenValues) {
    StateConfig c = Ranges();
    // A value in the last slot shows that the text reaches the end of the list, while the
    // untouched handbrake and spare ranges print as 0,0.
    c.spareBMax = 9;
    EXPECT_EQ(c.ToString(),
              "wheelPos:-1000,1000  throttle:1000,0  bracke:0,500  srcClutch:100,100  srcHandbrake:0,0  "
              "spareA:0,0  spareB:0,9 ");
}

}  // namespace
