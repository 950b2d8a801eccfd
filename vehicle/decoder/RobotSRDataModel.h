#pragma once
// The current value of every field of the car-state text frame, each kept as
// the text that arrived. Fields 0 and 1 (time stamps) are not kept; fields 41
// and 42 (the key signals) are joined in _CarKeyStr_1_2.
#include <string>
#include <vector>

#include "foundation/Reflection.h"

struct RobotSRDataModel {
    // Every property "0".
    RobotSRDataModel();
    // From a split frame; std::invalid_argument when it holds fewer than 43 fields.
    explicit RobotSRDataModel(const std::vector<std::string>& fields);

    std::string _Accelerator;
    std::string _Clutch;
    std::string _Footbrake;
    std::string _HandBrake;
    std::string _GearNum;
    std::string _RotateSpeed;
    std::string _CarSpeed;
    std::string _Steering;
    std::string _SafetyBelt;
    std::string _FarLigt;
    std::string _NearLight;
    std::string _TurnLightLeft;
    std::string _TurnLightRight;
    std::string _FlashLight;
    std::string _FogFrontLight;
    std::string _WidthLight;
    std::string _MainDoor;
    std::string _CluchMin;
    std::string _ClutchMax;
    std::string _PitchAngle_Y;
    std::string _Lon;
    std::string _Lat;
    std::string _Heigh;
    std::string _Heading;
    std::string _EastPos;
    std::string _NorthPos;
    std::string _CarVelSpeed;
    std::string _OBDState;
    std::string _GPSState;
    std::string _CarBreakSysState;
    std::string _CarSkyDirPos;
    std::string _PitchAngle;
    std::string _GNSS;
    std::string _FrontSatelliteCount;
    std::string _BackSatelliteCount;
    std::string _DeviceType;
    std::string _CarType;
    std::string _CarModel;
    std::string _GearFromOBD;
    std::string _CarKeyStr_1_2;

    GS_RECORD(RobotSRDataModel, "RobotSRDataModel", _Accelerator, _Clutch, _Footbrake, _HandBrake, _GearNum,
              _RotateSpeed, _CarSpeed, _Steering, _SafetyBelt, _FarLigt, _NearLight, _TurnLightLeft, _TurnLightRight,
              _FlashLight, _FogFrontLight, _WidthLight, _MainDoor, _CluchMin, _ClutchMax, _PitchAngle_Y, _Lon, _Lat,
              _Heigh, _Heading, _EastPos, _NorthPos, _CarVelSpeed, _OBDState, _GPSState, _CarBreakSysState,
              _CarSkyDirPos, _PitchAngle, _GNSS, _FrontSatelliteCount, _BackSatelliteCount, _DeviceType, _CarType,
              _CarModel, _GearFromOBD, _CarKeyStr_1_2)
};
