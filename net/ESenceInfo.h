#pragma once
// Which map view is shown.
#include "foundation/Reflection.h"

enum class ESenceInfo : int { bigMap = 0, smallMap = 1, autoExit = 2 };
GS_ENUM(ESenceInfo, "ESenceInfo", bigMap, smallMap, autoExit)
