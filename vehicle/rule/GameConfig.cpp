/*
 * Flattens the configured names into one list, keeping empty single names and duplicates, while
 * lists that are not set add nothing.
 */
#include "vehicle/rule/GameConfig.h"

namespace qorvi::Rule {

std::vector<std::string> GameConfig::BoxColliders() const {
    std::vector<std::string> names{StartLine, EndLine, NextLine, PreLine};
    for (const auto* list : {&YellowLine, &TipLine, &Roads})
        if (*list) names.insert(names.end(), (*list)->begin(), (*list)->end());
    return names;
}

}  // namespace qorvi::Rule
