#pragma once
// A rule with its own key, text, current value and deduction. Subscribers of
// OnValueChanged are kept; nothing raises it yet.
#include <any>
#include <string>

#include "engine/core/Event.h"
#include "foundation/Reflection.h"
#include "vehicle/rule/RuleConfigModel.h"

namespace qorvi::Rule {

struct OtherRuleModel : RuleConfigModel {
    // (sender, event arguments); not part of the JSON form.
    engine::Event<void*, const std::any&> OnValueChanged;
    std::string Key;
    std::string Text;
    int _value = 0;
    int Deduct = 0;
    std::string DeDuctText;
    bool IsShow = true;
    GS_RECORD(OtherRuleModel, "com.qorvi.Rule.OtherRuleModel", Rules, Mistakes, Key, Text, _value, Deduct, DeDuctText,
              IsShow)
};

}  // namespace qorvi::Rule
