#pragma once
// Rules and mistakes shared by several exam items.
#include <map>
#include <string>

#include "foundation/Reflection.h"
#include "vehicle/rule/RealSceneConfigModel.h"

namespace qorvi::Rule {

struct CommonRulesModel {
    std::map<std::string, int> Rules;
    std::map<std::string, Mistake> Mistakes;
    GS_RECORD(CommonRulesModel, "com.qorvi.Rule.CommonRulesModel", Rules, Mistakes)
};

}  // namespace qorvi::Rule
