#pragma once
// One configured area of the site configuration.
#include <string>

#include "foundation/Reflection.h"

struct InfoItemVoListItem {
    std::string id;
    std::string siteConfigId;
    std::string areaPosition;
    std::string labelPosition;
    std::string linePosition;
    // Takes part in the area matching.
    bool state = false;
    std::string areaName;
    // Upper-case scene package or generated map name; empty: any.
    std::string sceneName;
    std::string baseId;
    std::string areaId;
    // The model object under "common/" of the scene.
    std::string modelName;
    float height = 0;
    float rotX = 0;
    float rotY = 0;
    float minDis = 0;
    float maxDis = 0;
    float moveX = 0;
    float moveY = 0;
    double gpsPosX = 0;   // latitude
    double gpsPosY = 0;   // longitude
    std::string selfExaminationRoomFlag;
    int areaSort = 0;
    std::string gpsPos;
    GS_RECORD(InfoItemVoListItem, "InfoItemVoListItem", id, siteConfigId, areaPosition, labelPosition, linePosition,
              state, areaName, sceneName, baseId, areaId, modelName, height, rotX, rotY, minDis, maxDis, moveX, moveY,
              gpsPosX, gpsPosY, selfExaminationRoomFlag, areaSort, gpsPos)
};
