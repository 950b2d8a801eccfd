#pragma once
// Which field-test item, practice or exam, real or normal scene.
#include "foundation/Reflection.h"

namespace qorvi::Rule {

class RuleType {
public:
    // Right-angle turn, curve driving, the fifth item, reverse parking, side parking.
    enum class K2ItemEnum { ZJZW = 0, QXXS = 1, XPQB = 2, DCRK = 3, CFTC = 4 };
    enum class K2TypeEnum { Test = 0, Exam = 1 };
    enum class K2ModeEnum { RealScene = 0, NormalScene = 1 };
    GS_ENUM_IN_CLASS(K2ItemEnum, "com.qorvi.Rule.RuleType+K2ItemEnum", ZJZW, QXXS, XPQB, DCRK, CFTC)
    GS_ENUM_IN_CLASS(K2TypeEnum, "com.qorvi.Rule.RuleType+K2TypeEnum", Test, Exam)
    GS_ENUM_IN_CLASS(K2ModeEnum, "com.qorvi.Rule.RuleType+K2ModeEnum", RealScene, NormalScene)
};

}  // namespace qorvi::Rule
