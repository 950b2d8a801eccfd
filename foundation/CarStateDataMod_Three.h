/*
 * Holds one set of switch signals as plain data, with no logic of its own. The members are written
 * out twice, as declarations and as the argument list of GS_RECORD, and both run in the same
 * order. Because the members share one type, the compiler cannot notice two that have changed
 * places.
 */
#pragma once
// One origin-data record: the bit frame of 64 switch signals, each "0" or "1".
// Every value is text and unset until a frame fills it; the member order
// is the order of the values in the frame.
#include <optional>
#include <string>

#include "foundation/Reflection.h"

// Testing a member by itself asks whether it has been filled, not whether the switch is on: a
// member holding "0" is still set. Compare the text to learn the state, and handle the unset case
// first, since value() on an empty optional throws.
class CarStateDataMod_Three {
public:
    // First of the sixteen members with descriptive names; counting places from 1, clutch is 1 and
    // frontFogLamp is 16.
    std::optional<std::string> clutch;
    std::optional<std::string> safetyBelt;
    std::optional<std::string> mainDriverDoor;
    std::optional<std::string> handBrake;
    std::optional<std::string> footBrake;
    std::optional<std::string> trumpet;
    std::optional<std::string> carKeySignal_1;
    std::optional<std::string> carKeySignal_2;
    std::optional<std::string> highBeam;
    std::optional<std::string> dippedHeadlight;
    std::optional<std::string> backFogLamp;
    std::optional<std::string> widthLamp;
    // doubleFlash, turnLeft and turnRight are independent values at places 13 to 15; the class
    // neither derives one from the others nor keeps them consistent.
    std::optional<std::string> doubleFlash;
    std::optional<std::string> turnLeft;
    std::optional<std::string> turnRight;
    std::optional<std::string> frontFogLamp;
    // From here the number in the name is the member's place: sixteen members come before, so
    // signal_17 is the 17th. Giving one of these a descriptive name must leave it where it stands.
    std::optional<std::string> signal_17;
    std::optional<std::string> signal_18;
    std::optional<std::string> signal_19;
    std::optional<std::string> signal_20;
    std::optional<std::string> signal_21;
    std::optional<std::string> signal_22;
    std::optional<std::string> signal_23;
    std::optional<std::string> signal_24;
    std::optional<std::string> signal_25;
    std::optional<std::string> signal_26;
    std::optional<std::string> signal_27;
    std::optional<std::string> signal_28;
    std::optional<std::string> signal_29;
    std::optional<std::string> signal_30;
    std::optional<std::string> signal_31;
    std::optional<std::string> signal_32;
    std::optional<std::string> signal_33;
    std::optional<std::string> signal_34;
    std::optional<std::string> signal_35;
    std::optional<std::string> signal_36;
    std::optional<std::string> signal_37;
    std::optional<std::string> signal_38;
    std::optional<std::string> signal_39;
    std::optional<std::string> signal_40;
    std::optional<std::string> signal_41;
    std::optional<std::string> signal_42;
    std::optional<std::string> signal_43;
    std::optional<std::string> signal_44;
    std::optional<std::string> signal_45;
    std::optional<std::string> signal_46;
    std::optional<std::string> signal_47;
    std::optional<std::string> signal_48;
    std::optional<std::string> signal_49;
    std::optional<std::string> signal_50;
    std::optional<std::string> signal_51;
    std::optional<std::string> signal_52;
    std::optional<std::string> signal_53;
    std::optional<std::string> signal_54;
    std::optional<std::string> signal_55;
    std::optional<std::string> signal_56;
    std::optional<std::string> signal_57;
    std::optional<std::string> signal_58;
    std::optional<std::string> signal_59;
    std::optional<std::string> signal_60;
    std::optional<std::string> signal_61;
    std::optional<std::string> signal_62;
    std::optional<std::string> signal_63;
    std::optional<std::string> signal_64;

    // A member that is added, renamed or moved has to be changed here too, at the matching place;
    // 16 descriptive and 48 numbered names make up the 64.
    GS_RECORD(CarStateDataMod_Three, "CarStateDataMod_Three",
              clutch, safetyBelt, mainDriverDoor, handBrake, footBrake, trumpet, carKeySignal_1,
              carKeySignal_2, highBeam, dippedHeadlight, backFogLamp, widthLamp, doubleFlash,
              turnLeft, turnRight, frontFogLamp, signal_17, signal_18, signal_19, signal_20,
              signal_21, signal_22, signal_23, signal_24, signal_25, signal_26, signal_27, signal_28,
              signal_29, signal_30, signal_31, signal_32, signal_33, signal_34, signal_35, signal_36,
              signal_37, signal_38, signal_39, signal_40, signal_41, signal_42, signal_43, signal_44,
              signal_45, signal_46, signal_47, signal_48, signal_49, signal_50, signal_51, signal_52,
              signal_53, signal_54, signal_55, signal_56, signal_57, signal_58, signal_59, signal_60,
              signal_61, signal_62, signal_63, signal_64)
};
