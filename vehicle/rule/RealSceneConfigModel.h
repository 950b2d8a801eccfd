#pragma once
// Records of a real-scene exam: route elements with their placement, route
// configurations with their rules and mistakes. The outer type only groups them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Reflection.h"

namespace qorvi::Rule {

struct RealSceneConfigModel {
    // Three numbers held as texts (the name is historical).
    struct Vector6 {
        std::string X = "0";
        std::string Y = "0";
        std::string Z = "0";
        GS_RECORD(Vector6, "com.qorvi.Rule.RealSceneConfigModel+Vector6", X, Y, Z)
    };

    struct WayModel {
        std::string Name;
        Vector6 Position;
        Vector6 Rotation;
        std::string MustOrder;
        std::vector<std::string> WallAirNames;
        GS_RECORD(WayModel, "com.qorvi.Rule.RealSceneConfigModel+WayModel", Name, Position, Rotation, MustOrder,
                  WallAirNames)
    };

    struct WayConfigModel {
        struct Mistake {
            int Deduct = 0;
            std::string DeDuctText;
            GS_RECORD(Mistake, "com.qorvi.Rule.RealSceneConfigModel+WayConfigModel+Mistake", Deduct, DeDuctText)
        };

        std::string WayNum;
        bool IsMustWay = false;
        std::vector<WayModel> WayList;
        std::string Id;
        std::string Name;
        // Read-only: nothing sets it, so it always reads false and is not taken from JSON.
        bool IsMustOrder() const { return false; }
        std::shared_ptr<WayConfigModel> WayConfig;
        std::map<std::string, std::map<std::string, Mistake>> Mistakes;
        std::map<std::string, std::map<std::string, int>> Rules;
        GS_RECORD(WayConfigModel, "com.qorvi.Rule.RealSceneConfigModel+WayConfigModel", WayNum, IsMustWay, WayList,
                  Id, Name, WayConfig, Mistakes, Rules)
    };

    // No members of its own: an empty JSON object either way.
    friend void to_json(nlohmann::json& j, const RealSceneConfigModel&) { j = nlohmann::json::object(); }
    friend void from_json(const nlohmann::json&, RealSceneConfigModel&) {}
};

using Vector6 = RealSceneConfigModel::Vector6;
using WayModel = RealSceneConfigModel::WayModel;
using WayConfigModel = RealSceneConfigModel::WayConfigModel;
using Mistake = RealSceneConfigModel::WayConfigModel::Mistake;

}  // namespace qorvi::Rule
