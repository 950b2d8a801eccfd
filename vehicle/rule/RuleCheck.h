#pragma once
// Where a drive would be checked against the rules. The shared instance is
// none until a scene installs one; the base check does nothing.
#include <memory>

#include "vehicle/rule/RuleType.h"

namespace qorvi::Rule {

class RuleCheck {
public:
    virtual ~RuleCheck() = default;

    // Hands the rule type to the shared instance; nothing without one.
    static void CheckRuleByType(const RuleType& ruleType);
    virtual void CheckRule(const RuleType& ruleType);

    static inline std::shared_ptr<RuleCheck> _ruleCheck;
};

}  // namespace qorvi::Rule
