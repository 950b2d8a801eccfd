/*
 * A plain reflected record for one map area, holding its names, ids, camera framing values and a
 * gpsPos value.
 */
#pragma once
// One area of the models-in-use file (declared; nothing fills it).
#include <string>

#include "foundation/Reflection.h"
#include "livemap/gpsPos.h"

struct AreasItem {
    bool state = false;
    std::string areaName;
    std::string SceneName;
    std::string baseId;
    int areaID = 0;
    std::string modelName;
    float hight = 0;
    float rotX = 0;
    float rotY = 0;
    float minDis = 0;
    float maxDis = 0;
    float moveX = 0;
    float moveY = 0;
    ::gpsPos gpsPos;
    // This list is separate from the declarations, so a new member must be entered here as well to
    // belong to the record.
    GS_RECORD_WITH(AreasItem, "AreasItem", GS_FIELD(state), GS_FIELD(areaName), GS_FIELD(SceneName), GS_FIELD(baseId),
                   GS_FIELD(areaID), GS_FIELD(modelName), GS_FIELD(hight), GS_FIELD(rotX), GS_FIELD(rotY),
                   GS_FIELD(minDis), GS_FIELD(maxDis), GS_FIELD(moveX), GS_FIELD(moveY), GS_FIELD_AS(gpsPos, "gpsPos"))
};
