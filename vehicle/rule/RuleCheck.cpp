/*
 * Passes a rule type on to a replaceable check.
 */
#include "vehicle/rule/RuleCheck.h"

namespace qorvi::Rule {

void RuleCheck::CheckRuleByType(const RuleType& ruleType) {
    // The local copy keeps the check alive even if CheckRule replaces the instance.
    if (auto check = _ruleCheck) check->CheckRule(ruleType);
}

void RuleCheck::CheckRule(const RuleType&) {}

}  // namespace qorvi::Rule
