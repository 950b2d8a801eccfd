#pragma once
// Reads the exam-rule configuration records from JSON files and packaged
// text resources, and forwards rule checks to RuleCheck.
#include <map>
#include <optional>
#include <string>

#include "foundation/SceneSingleton.h"
#include "vehicle/rule/CommonRulesModel.h"
#include "vehicle/rule/GameConfig.h"
#include "vehicle/rule/RealSceneConfigModel.h"
#include "vehicle/rule/RuleType.h"

namespace qorvi::Manager {

class RuleManager : public qorvi::Common::SceneSingleton<RuleManager> {
public:
    // False (logged "配置文件不存在") when the file does not exist.
    bool InitRuleByJsonFile(const std::string& jsonFilePath);
    // True when the text reads as a rule configuration; otherwise throws
    // std::runtime_error "解析配置规则失败 : " + the reader's message.
    bool InitRuleByJsonData(const std::string& jsonData);
    void CheckRuleByType(const qorvi::Rule::RuleType& ruleType);

    // Packaged text resources. A missing or unreadable resource is logged and
    // gives an empty map or none.
    std::map<std::string, qorvi::Rule::CommonRulesModel> LoadCommonRules(const std::string& path);
    std::optional<qorvi::Rule::RealSceneConfigModel> LoadRealSceneConfig(const std::string& path);
    std::optional<qorvi::Rule::GameConfig> LoadGameConfig(const std::string& path);
};

}  // namespace qorvi::Manager
