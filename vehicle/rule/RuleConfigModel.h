#pragma once
// Scoring rules and mistakes by key: the rule configuration read by RuleManager.
#include <map>
#include <string>

#include "foundation/Reflection.h"
#include "vehicle/rule/RealSceneConfigModel.h"

namespace qorvi::Rule {

struct RuleConfigModel {
    std::map<std::string, int> Rules;
    std::map<std::string, Mistake> Mistakes;
    GS_RECORD(RuleConfigModel, "com.qorvi.Rule.RuleConfigModel", Rules, Mistakes)
};

}  // namespace qorvi::Rule
