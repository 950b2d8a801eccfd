#pragma once
// One school's dashed-line table for the generated map: comma-separated
// lengths in centimetres. Not the whitelist entry of the same name.
#include <string>

#include "foundation/Reflection.h"

namespace Robot {

struct JxlistItem {
    std::string jxId;
    // Hill-start ramp: length, width, height.
    std::string pqData;
    // Reverse parking side lines: dash, gap, dash, gap, ...
    std::string DKDottedLine_Left;
    // Reverse parking centre line: gap, dash, gap, dash, ...
    std::string DKDottedLine_Centre;
    std::string CFDottedLine_Left;
    std::string CFDottedLine_Centre;
    // Hill start, both guide lines: gap, dash, ...
    std::string PQDottedLine_Centre;
    GS_RECORD(JxlistItem, "Robot.JxlistItem", jxId, pqData, DKDottedLine_Left, DKDottedLine_Centre, CFDottedLine_Left,
              CFDottedLine_Centre, PQDottedLine_Centre)
};

}  // namespace Robot
