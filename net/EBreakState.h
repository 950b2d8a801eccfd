#pragma once
// Remote-brake state of a training device.
#include "foundation/Reflection.h"

enum class EBreakState : int { none = 0, onBreak = 1, Breaking = 2, UnBreaking = 3 };
GS_ENUM(EBreakState, "EBreakState", none, onBreak, Breaking, UnBreaking)
