#pragma once
// A position on the globe: x latitude, y longitude, in decimal degrees.
#include "foundation/Reflection.h"

struct gpsPos {
    double x = 0;
    double y = 0;
    GS_RECORD(gpsPos, "gpsPos", x, y)
};
