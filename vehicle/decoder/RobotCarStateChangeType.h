/*
 * Gives each kind of car-state change a fixed number and a readable name. The enum supplies the
 * numbers, and the GS_ENUM list registers the same members by name with the reflection layer. The
 * two lists are separate text, so a new event has to be added to both.
 */
#pragma once
// Change events of the car-state text-frame decoder (and the host's network
// notice), sent on the event bus under "RobotCarStateChangeType_<member>".
#include <cstdint>

#include "foundation/Reflection.h"

// The values are written out and run from 0 to 28 without gaps. Appending at the end leaves the
// existing numbers alone, while inserting in the middle would shift meanings for code that holds
// the int32_t value.
enum class RobotCarStateChangeType : int32_t {
    NONE = 0,
    CarEngineChangeEvent = 1,
    GearChangeEvent = 2,
    CarSpeedChangeEvent = 3,
    ThrottleChangeEvent = 4,
    HandbreakChangeEvent = 5,
    SteeringWheelChangeEvent = 6,
    FootbrakeChangeEvent = 7,
    ClutchChangeEvent = 8,
    MainDoorChangeEvent = 9,
    SafetyBeltChangeEvent = 10,
    TurnLightChangeEvent = 11,
    CarDistUpdateCheckEvent = 12,
    OBDStateChangeEvent = 13,
    NetworkStateChangeEvent = 14,
    GPSStateChangeEvent = 15,
    SatelliteCountChangeEvent = 16,
    AutoBreakSYSStateChangeEvent = 17,
    BreakSysStateChangeEvent = 18,
    CarMoveNeutralCoastingEvent = 19,
    CarMove2HandBreakInTimeReleaseEvent = 20,
    CarEngineStart2NotEmtyGear = 21,
    CarEngineStart2LongTimeHoldKey = 22,
    CarAbnormalEngineEvent = 23,
    CarMoveRolling30InnerEvent = 24,
    CarMove2SafetyBeltNotLockEvent = 25,
    CarMove2MainDoorNotLock = 26,
    CarErrorHappendEvent = 27,
    PracticeViewPanelAlpha = 28,
};
// Repeats the 29 members in declaration order, because the macro sees only the names passed to it.
GS_ENUM(RobotCarStateChangeType, "RobotCarStateChangeType", NONE, CarEngineChangeEvent, GearChangeEvent,
        CarSpeedChangeEvent, ThrottleChangeEvent, HandbreakChangeEvent, SteeringWheelChangeEvent,
        FootbrakeChangeEvent, ClutchChangeEvent, MainDoorChangeEvent, SafetyBeltChangeEvent, TurnLightChangeEvent,
        CarDistUpdateCheckEvent, OBDStateChangeEvent, NetworkStateChangeEvent, GPSStateChangeEvent,
        SatelliteCountChangeEvent, AutoBreakSYSStateChangeEvent, BreakSysStateChangeEvent,
        CarMoveNeutralCoastingEvent, CarMove2HandBreakInTimeReleaseEvent, CarEngineStart2NotEmtyGear,
        CarEngineStart2LongTimeHoldKey, CarAbnormalEngineEvent, CarMoveRolling30InnerEvent,
        CarMove2SafetyBeltNotLockEvent, CarMove2MainDoorNotLock, CarErrorHappendEvent, PracticeViewPanelAlpha)
