#pragma once
// One course group of a school scene's configuration (`scenes_dot_config`
// is a JSON array of these) and its places.
#include <string>
#include <vector>

#include "foundation/Reflection.h"

namespace Robot {

struct PlacePoint {
    // 1: not drawn; any other value is.
    int inUse = 0;
    // "<x>_<type>_<suffix>_<...>"
    std::string fileName;
    std::string itemName;
    // "<code>#x,z#x,y,z#...#"
    std::string absolutePoints;
    std::string lanAndLonPoints;
    std::string id;
    GS_RECORD(PlacePoint, "Robot.PlacePoint", inUse, fileName, itemName, absolutePoints, lanAndLonPoints, id)
};

struct LineData {
    std::string lineName;
    std::vector<PlacePoint> places;
    GS_RECORD(LineData, "Robot.LineData", lineName, places)
};

}  // namespace Robot
