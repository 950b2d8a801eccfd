/*
 * Resets the static builder state and server data around a test, and offers helpers that write
 * scene data, run the builder and read back what it drew. Points makes the text for Place,
 * SetScenes wraps the places in JSON and stores them in the ServerDataContainer singleton, and
 * Generate then builds from there. A test that wants its own dash table sets it between
 * construction and Generate.
 */
#pragma once
// A fresh loop, the packaged map resources and a clean map builder per test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Physics.h"
#include "engine/render/LineRenderer.h"
#include "livemap/RobotGenerateMap.h"
#include "net/AllState.h"
#include "net/ServerDataContainer.h"

class MapTest : public testing::Test {
protected:
    MapTest() {
        engine::Log::SetStderr(false);
        engine::Resources::Clear();
        engine::Resources::SetRoot(GS_SOURCE_DIR "/assets");
        // Without this a table changed by one test would stay in force for the next; when it is
        // empty, the first map installs the built-in one.
        Robot::RobotGenerateMap::jxlistItem.reset();
        Robot::RobotGenerateMap::first = false;
        AllState::_schoolId = "S1";
        ServerDataContainer::Instance()._ServerConfigResData.reset();
    }
    ~MapTest() override { ServerDataContainer::Instance()._ServerConfigResData.reset(); }

    // One place as the scene configuration carries it.
    static nlohmann::json Place(const std::string& fileName, const std::string& points, int inUse = 0) {
        return {{"inUse", inUse}, {"fileName", fileName}, {"itemName", ""}, {"absolutePoints", points},
                {"lanAndLonPoints", ""}, {"id", ""}};
    }
    // "<code>#x,z#...#" from points on the ground.
    static std::string Points(const std::vector<engine::Vector3>& ps, const std::string& code = "201") {
        // The height is left out, so (1, 5, 2) becomes "201#1.000000,2.000000#".
        std::string s = code + "#";
        for (const auto& p : ps) s += Num(p.x) + "," + Num(p.z) + "#";
        return s;
    }
    static std::string Num(float v) {
        std::string s = std::to_string(v);
        return s;
    }
    // The school scenes with one scene `key` holding `places`.
    static void SetScenes(const std::string& key, const nlohmann::json& places) {
        nlohmann::json lines = nlohmann::json::array({{{"lineName", "l"}, {"places", places}}});
        SetScenesText(key, lines.dump());
    }
    // Takes raw text so that a test can also store JSON that does not parse.
    static void SetScenesText(const std::string& key, const std::string& dotConfig) {
        ConfigResultDataJsonClass data;
        ScenesDataJsonClass scene;
        scene.scenes_key = key;
        scene.scenes_dot_config = dotConfig;
        data.scenes.push_back(scene);
        ServerDataContainer::Instance()._ServerConfigResData = data;
    }
    engine::SceneObject* Generate(const std::string& mapName) {
        // The action runs before GenerateMap returns, so capturing this local by reference works.
        // It stays null when the action is not called.
        engine::SceneObject* got = nullptr;
        Robot::RobotGenerateMap::GenerateMap(mapName, nullptr, [&](engine::SceneObject* root) { got = root; });
        return got;
    }
    // Line objects carry a renderer; dashes are the unnamed children.
    static int Dashes(engine::SceneObject* line) {
        int n = 0;
        for (auto* c : line->Children())
            if (c->Name() == "New Game Object" && c->GetComponent<engine::LineRenderer>()) ++n;
        return n;
    }
    static std::vector<engine::Vector3> Positions(engine::SceneObject* o) {
        auto* lr = o->GetComponent<engine::LineRenderer>();
        // An object without a renderer gives the same empty list as a renderer without points.
        return lr ? lr->GetPositions() : std::vector<engine::Vector3>{};
    }

    // Time moves just when a test steps the loop, which makes delays repeatable.
    engine::Loop loop{engine::ManualClock{}};
};

inline void ExpectNear(const engine::Vector3& a, const engine::Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
