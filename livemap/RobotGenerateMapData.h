#pragma once
// The content-delivery file of per-school dashed-line tables.
#include <vector>

#include "foundation/Reflection.h"
#include "livemap/JxlistItem.h"

namespace Robot {

struct RobotGenerateMapData {
    std::vector<JxlistItem> Jxlist;
    GS_RECORD(RobotGenerateMapData, "Robot.RobotGenerateMapData", Jxlist)
};

}  // namespace Robot
