#pragma once
// Connection state of a roster record.
#include "foundation/Reflection.h"

enum class ECarState : int { none = 0, onLine = 1, onLine_Student = 2, unLine = 3 };
GS_ENUM(ECarState, "ECarState", none, onLine, onLine_Student, unLine)
