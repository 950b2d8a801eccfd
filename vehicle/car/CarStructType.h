/*
 * Gives each distinguishable part of a car a fixed number, from bumpers, mirrors and cameras to
 * lights and wheels, and lists the names again for reflection.
 */
#pragma once
// Parts of the car object, named as the parts are.
#include <cstdint>

#include "foundation/Reflection.h"

namespace qorvi::Car {

enum class CarStructType : int32_t {
    BumperFront = 0,
    Steering = 1,
    Gear = 2,
    MirrorLeft = 3,
    MirrorMiddle = 4,
    MirrorRight = 5,
    CameraTop = 6,
    CameraLeft = 7,
    CameraMiddle = 8,
    CameraRight = 9,
    TurnLeftSignal = 10,
    TurnRightSignal = 11,
    HighBeam = 12,
    LowBeam = 13,
    HighBeamRaise = 14,
    EmergencyLightSignal = 15,
    Dial = 16,
    WindshieldWiper = 17,
    CarBody = 18,
    BumperBack = 19,
    WheelLeft1 = 20,
    WheelRight1 = 21,
    WheelLeft2 = 22,
    WheelRight2 = 23,
    WheelLeft3 = 24,
    // The numbering changes pattern here. Wheels 1 and 2 alternate left and right, while 3 to 10
    // run through the left side (24 to 31) and then the right (32 to 39). One formula therefore
    // does not fit both groups: WheelRight2 follows WheelLeft2 directly, but WheelRight3 is eight
    // after WheelLeft3.
    WheelLeft4 = 25,
    WheelLeft5 = 26,
    WheelLeft6 = 27,
    WheelLeft7 = 28,
    WheelLeft8 = 29,
    WheelLeft9 = 30,
    WheelLeft10 = 31,
    WheelRight3 = 32,
    WheelRight4 = 33,
    WheelRight5 = 34,
    WheelRight6 = 35,
    WheelRight7 = 36,
    WheelRight8 = 37,
    WheelRight9 = 38,
    WheelRight10 = 39,
};
GS_ENUM(CarStructType, "com.qorvi.Car.CarStructType", BumperFront, Steering, Gear, MirrorLeft, MirrorMiddle, MirrorRight, CameraTop, CameraLeft, CameraMiddle, CameraRight, TurnLeftSignal, TurnRightSignal, HighBeam, LowBeam, HighBeamRaise, EmergencyLightSignal, Dial, WindshieldWiper, CarBody, BumperBack, WheelLeft1, WheelRight1, WheelLeft2, WheelRight2, WheelLeft3, WheelLeft4, WheelLeft5, WheelLeft6, WheelLeft7, WheelLeft8, WheelLeft9, WheelLeft10, WheelRight3, WheelRight4, WheelRight5, WheelRight6, WheelRight7, WheelRight8, WheelRight9, WheelRight10)

}  // namespace qorvi::Car
