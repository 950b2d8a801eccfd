// The origin-data records of the on-board equipment as the decoders read them:
// key lists against the frame layouts, and frame texts into records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Log.h"
#include "foundation/OrginDataKeyConfig.h"
#include "foundation/RobotCommonHelper.h"

namespace {

// Whole lists are compared, so two swapped names fail just as a missing one does.
TEST(OriginDataRecords, KeyListsMatchTheFrameLayouts) {
    EXPECT_EQ(*OrginDataKeyConfig::CarGyroscopeStrArry(),
              (std::vector<std::string>{"mainBoard_X", "mainBoard_Y", "mainBoard_Z", "subBoard_X", "subBoard_Y",
                                        "subBoard_Z", "Signal_1", "Signal_2", "Signal_3"}));
    EXPECT_EQ(*OrginDataKeyConfig::CarGPSStrArry(),
              (std::vector<std::string>{"utc", "lon", "lat", "Height", "Heading", "pitch", "trackTrue", "Vel", "Roll",
                                        "POSQual", "HEADINGqual", "frontSolnSVs", "backSolnSVs", "East", "north",
                                        "up", "EastVel", "northVel", "upVel", "Signal_1", "Signal_2"}));
    // One name for each of 64 bits, the leftmost bit first: 16 named ones here, then signal_17 to
    // signal_64 from the loop.
    std::vector<std::string> bits = {"clutch",   "safetyBelt",     "mainDriverDoor", "handBrake",
                                     "footBrake", "trumpet",       "carKeySignal_1", "carKeySignal_2",
                                     "highBeam", "dippedHeadlight", "backFogLamp",   "widthLamp",
                                     "doubleFlash", "turnLeft",    "turnRight",      "frontFogLamp"};
    for (int i = 17; i <= 64; ++i) bits.push_back("signal_" + std::to_string(i));
    EXPECT_EQ(*OrginDataKeyConfig::CarStateThreeStrArry(), bits);
    // Equal pointers show that repeated calls hand out the same list instead of building a new
    // one.
    EXPECT_EQ(OrginDataKeyConfig::CarStateOneStrArry().get(), OrginDataKeyConfig::CarStateOneStrArry().get());
}

TEST(OriginDataRecords, StateFrameDropsBlanksAndReadsEmptyValuesAsZero) {
    engine::Log::SetStderr(false);
    std::optional<CarStateDataMod_One> one;
    // The fourth value is empty and reads as "0" for carSpeed. The others lose their blanks but
    // stay text, so "0711" keeps its leading zero.
    ASSERT_TRUE(RobotCommonHelper::TryPaseComStrToOBJ(" 01, 02 ,1,,0711,050,3,32669", one));
    EXPECT_EQ(one->deviceType, "01");
    EXPECT_EQ(one->carType, "02");
    EXPECT_EQ(one->carSpeed, "0");
    EXPECT_EQ(one->rotationSpeed, "0711");
    EXPECT_EQ(one->steeringWheelAngle, "32669");
}

TEST(OriginDataRecords, BitFrameOfClutchAndLastSignal) {
    std::optional<CarStateDataMod_Three> rec;
    // Sixteen hex digits give 64 bits, counted from the left. The first digit 8 is 1000, which
    // sets bit 1, the clutch; the last digit 1 is 0001, which sets bit 64.
    ASSERT_TRUE(RobotCommonHelper::TryPaseComStrToOBJ("8000000000000001", rec));
    EXPECT_EQ(rec->clutch, "1");
    EXPECT_EQ(rec->frontFogLamp, "0");
    EXPECT_EQ(rec->signal_17, "0");
    EXPECT_EQ(rec->signal_64, "1");
    std::optional<CarStateDataMod_Three> lamps;
    // The leading 00 covers bits 1 to 8. A is 1010, so highBeam and backFogLamp are on and
    // dippedHeadlight and widthLamp are off; 1 is 0001, so of the next four only frontFogLamp is
    // on.
    ASSERT_TRUE(RobotCommonHelper::TryPaseComStrToOBJ("00A1000000000000", lamps));  // bits 9..16: 1010 0001
    EXPECT_EQ(lamps->highBeam, "1");
    EXPECT_EQ(lamps->dippedHeadlight, "0");
    EXPECT_EQ(lamps->backFogLamp, "1");
    EXPECT_EQ(lamps->frontFogLamp, "1");
}

}  // namespace
