#pragma once
// One exam item's scene configuration: placements, line and road names,
// rules, mistakes and sounds.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Reflection.h"
#include "vehicle/rule/GameMistake.h"
#include "vehicle/rule/RealSceneConfigModel.h"
#include "vehicle/rule/RuleConfigModel.h"

namespace qorvi::Rule {

struct GameConfig {
    Vector6 Position;
    Vector6 Rotation;
    Vector6 CameraPosition;
    Vector6 CameraRotation;
    std::string ExamRules;
    std::string Audio;
    std::string StartLine;
    std::string EndLine;
    std::optional<std::vector<std::string>> YellowLine;
    std::string NextLine;
    std::string PreLine;
    std::optional<std::vector<std::string>> TipLine;
    std::optional<std::vector<std::string>> Roads = std::vector<std::string>{};
    std::map<std::string, RuleConfigModel> GameRules;
    std::map<std::string, qorvi::Rule::GameMistake> GameMistake;
    std::string GameItemName;
    std::optional<std::vector<std::string>> ControlLines;
    std::map<std::string, std::string> Sounds;

    // Names of the objects that carry box colliders: start, end, next and
    // previous line, then the yellow lines, tip lines and roads in order.
    std::vector<std::string> BoxColliders() const;

    GS_RECORD(GameConfig, "com.qorvi.Rule.GameConfig", Position, Rotation, CameraPosition, CameraRotation, ExamRules,
              Audio, StartLine, EndLine, YellowLine, NextLine, PreLine, TipLine, Roads, GameRules, GameMistake,
              GameItemName, ControlLines, Sounds)
};

}  // namespace qorvi::Rule
