#pragma once
// The engine part of a car's configuration JSON; values above 0 tune the vehicle model.
#include "foundation/Reflection.h"
#include "vehicle/car/DriveType.h"

namespace qorvi::Car {

struct CarEngineJsonStruct {
    qorvi::Car::DriveType driveType = qorvi::Car::DriveType::RearWheelDrive;
    float dampingRatio = 0;
    float forceShift = 0;
    float maxAngle = 0;           // steering lock, degrees
    float maxTorque = 0;          // N·m
    float maxEngineRpmSpeed = 0;  // rpm
    float brakeTorque = 0;        // N·m per wheel
    float criticalSpeed = 0;

    qorvi::Car::DriveType DriveType() const { return driveType; }

    GS_RECORD(CarEngineJsonStruct, "com.qorvi.Car.CarEngineJsonStruct", driveType, dampingRatio, forceShift, maxAngle,
              maxTorque, maxEngineRpmSpeed, brakeTorque, criticalSpeed)
};

}  // namespace qorvi::Car
