#pragma once
// One area of a school scene package: its model and how the camera frames it.
#include <string>

#include "foundation/Reflection.h"

struct AreaConfig {
    std::string areaName;
    int areaID = 0;
    std::string modelName;
    float Hight = 0;
    float RotX = 0;
    float RotY = 0;
    float MinDis = 0;
    float MaxDis = 0;
    float MoveX = 0;
    float MoveY = 0;
    GS_RECORD(AreaConfig, "AreaConfig", areaName, areaID, modelName, Hight, RotX, RotY, MinDis, MaxDis, MoveX, MoveY)
};
