/*
 * Turns JSON text into rule records along two paths that fail differently. The Init methods take a
 * file or a string and throw when the text does not parse, while the Load methods go through
 * ReadResource, which logs the problem and returns none. Callers of the Init methods therefore
 * need a handler for std::runtime_error, and callers of the Load methods need to test the result.
 */
#include "managers/RuleManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/app/Log.h"
#include "engine/core/Resources.h"
#include "foundation/JsonHelper.h"
#include "vehicle/rule/RuleCheck.h"
#include "vehicle/rule/RuleConfigModel.h"

namespace qorvi::Manager {
namespace {

template <class T>
std::optional<T> ReadResource(const std::string& path) {
    // A missing resource and one that does not parse are logged with different messages but look
    // the same to the caller.
    std::optional<std::string> text = engine::Resources::LoadText(path);
    if (!text) {
        engine::Log::Error("RuleManager: resource not found: " + path);
        return std::nullopt;
    }
    try {
        return JsonHelper::ToObject<T>(*text);
    } catch (const std::exception& e) {
        engine::Log::Error("RuleManager: resource unreadable: " + path + ": " + e.what());
        return std::nullopt;
    }
}

}  // namespace

bool RuleManager::InitRuleByJsonFile(const std::string& jsonFilePath) {
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing, and a
    // directory is turned away like a missing file.
    if (!std::filesystem::is_regular_file(jsonFilePath, ec)) {
        engine::Log::Error("配置文件不存在");
        return false;
    }
    std::ifstream in(jsonFilePath, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A parse failure passes through as an exception; false is returned only for the file check
    // above.
    return InitRuleByJsonData(text);
}

bool RuleManager::InitRuleByJsonData(const std::string& jsonData) {
    // The conversion serves as a check of the text; the record it builds is not kept.
    try {
        (void)JsonHelper::ToObject<qorvi::Rule::RuleConfigModel>(jsonData);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("解析配置规则失败 : ") + e.what());
    }
    engine::Log::Info("解析配置规则成功");
    return true;
}

void RuleManager::CheckRuleByType(const qorvi::Rule::RuleType& ruleType) {
    qorvi::Rule::RuleCheck::CheckRuleByType(ruleType);
}

std::map<std::string, qorvi::Rule::CommonRulesModel> RuleManager::LoadCommonRules(const std::string& path) {
    auto rules = ReadResource<std::map<std::string, qorvi::Rule::CommonRulesModel>>(path);
    // An absent result becomes an empty map, so callers can iterate without a test but cannot tell
    // a failed read from a resource with no rules.
    return rules ? std::move(*rules) : std::map<std::string, qorvi::Rule::CommonRulesModel>{};
}

std::optional<qorvi::Rule::RealSceneConfigModel> RuleManager::LoadRealSceneConfig(const std::string& path) {
    return ReadResource<qorvi::Rule::RealSceneConfigModel>(path);
}

std::optional<qorvi::Rule::GameConfig> RuleManager::LoadGameConfig(const std::string& path) {
    return ReadResource<qorvi::Rule::GameConfig>(path);
}

}  // namespace qorvi::Manager
