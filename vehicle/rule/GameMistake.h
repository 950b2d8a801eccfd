#pragma once
// One mistake of an exam item with the key of the rule it belongs to.
#include <string>

#include "foundation/Reflection.h"

namespace qorvi::Rule {

struct GameMistake {
    int Deduct = 0;
    std::string DeDuctText;
    std::string RulesKey;
    GS_RECORD(GameMistake, "com.qorvi.Rule.GameMistake", Deduct, DeDuctText, RulesKey)
};

}  // namespace qorvi::Rule
