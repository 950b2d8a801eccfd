#pragma once
// How the coach used the screen, for usage events. Times are UTC.
#include "foundation/DateTime.h"

struct CoachUseDate {
    DateTime beginTime{};
    DateTime endTime{};
    int rotate = 0;
    int enlarge = 0;
    int narrow = 0;
    int breakNum = 0;
    DateTime breakTime{};
    DateTime startCallPhone{};
    DateTime endCallPhone{};
    DateTime startBreak{};
    DateTime endBreak{};
};
