/*
 * Defines the numeric keys under which changes of a car's controls are announced through the event
 * manager. The decoder, for example, sends SpeedChangedEvent with the current speed as its
 * argument.
 */
#pragma once
// Event keys of the car control's state changes.
#include <cstdint>

#include "foundation/Reflection.h"

namespace qorvi::Car {

enum class CarStateChangeType : int32_t {
    None = 0,
    SafetyBeltEvent = 1,
    StartTypeEvent = 2,
    StartEvent = 3,
    SteeringTurnEvent = 4,
    OperationLightEvent = 5,
    TurnLightEvent = 6,
    LeftOrRightLookEvent = 7,
    FootBrakeEvent = 8,
    SpeedChangedEvent = 9,
    ClutchEvent = 10,
    ShiftGearsEvent = 11,
    HandBrakeEvent = 12,
    ThrottleEvent = 13,
    WindshieldWiperEvent = 14,
    CarDoorLockEvent = 15,
    CarHornEvent = 16,
    CarSeatEvent = 17,
    CarKeyEvent = 18,
    CarMirrorsAngleEvent = 19,
};
// The names are listed here a second time by hand, so a key added to the enum has to be added to
// this list too.
GS_ENUM(CarStateChangeType, "com.qorvi.Car.CarStateChangeType", None, SafetyBeltEvent, StartTypeEvent, StartEvent, SteeringTurnEvent, OperationLightEvent, TurnLightEvent, LeftOrRightLookEvent, FootBrakeEvent, SpeedChangedEvent, ClutchEvent, ShiftGearsEvent, HandBrakeEvent, ThrottleEvent, WindshieldWiperEvent, CarDoorLockEvent, CarHornEvent, CarSeatEvent, CarKeyEvent, CarMirrorsAngleEvent)

}  // namespace qorvi::Car
