#pragma once
// RobotCommonHelper: the system's static helpers, gathered from their parts
// (logging and identity; text parsing and car-state records; paths, angles,
// projection, geometry and highlight) so that callers
// write RobotCommonHelper::Trace, RobotCommonHelper::TryParseItem and so on.
#include "foundation/RobotCommonLog.h"
#include "foundation/RobotCommonParse.h"
#include "foundation/RobotCommonTools.h"

class RobotCommonHelper : public RobotCommonLog, public RobotCommonParse, public RobotCommonTools {
public:
    RobotCommonHelper() = default;
};
