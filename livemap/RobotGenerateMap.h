#pragma once
// Builds an area's training ground when the school has no scene package for
// it: the ground plane, the course lines, the dashed guide lines of the
// parking courses and the hill-start ramp, from the school's scene
// configuration. Also fetches that configuration (and the per-school
// dashed-line table) at start-up. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Vector3.h"
#include "livemap/JxlistItem.h"

namespace engine {
class LineRenderer;
class Material;
}  // namespace engine

namespace Robot {

class RobotGenerateMap {
public:
    RobotGenerateMap() = delete;

    // Layers of the generated ground: plane and every course line; the ramp.
    static constexpr int kMapLayer = 9;
    static constexpr int kSlopeLayer = 16;
    // Settings: the content-delivery base (https) of the per-school files.
    static constexpr const char* kContentDeliveryBaseSetting = "livemap.contentDeliveryBase";
    static constexpr const char* kDefaultContentDeliveryBase = "https://cdn.device-service.invalid";
    static constexpr const char* kDashedLineFile = "/dist/robot/Android/School/RobotGenerateMapData.json?";

    // The per-school dashed-line file with a cache-busting date, fixed on first use.
    static inline std::string modelePath;
    // The "free" group, the ground plane and the "common" group of the map built last.
    static inline engine::Handle<engine::SceneObject> free;
    static inline engine::Handle<engine::SceneObject> plane;
    static inline engine::Handle<engine::SceneObject> common;
    // The dashed-line table in force; none until the first map is built.
    static inline std::optional<JxlistItem> jxlistItem;
    // The plane still waits for the first line of the current map.
    static inline bool first = false;

    // Requests the school scenes (and, once a table is in force, the
    // per-school dashed-line file); ends 1 s later without waiting for them.
    // `scenes` (may be null) receives the school-scenes operation at once.
    static engine::Routine GetRobotGenerateMapData(std::shared_ptr<engine::AsyncOperation>* scenes = nullptr);
    // The school-scenes request alone. A reply with code 0 is stored and runs
    // the hook ServerAPI._loadSence; the operation completes after every
    // outcome, with `ok` set for that reply only.
    struct SchoolScenes : engine::AsyncOperation {
        bool ok = false;
    };
    static std::shared_ptr<SchoolScenes> RequestSchoolScenes();
    // The map whose scene key is `mapName` in upper case, as a new root
    // `mapName` under `tran` (none: the scene root); `action(root)` at the end.
    static void GenerateMap(const std::string& mapName, engine::Transform* tran,
                            const std::function<void(engine::SceneObject*)>& action);
    // Installs the built-in table when none is in force.
    static void DashedLineCreate();
    // Draws one place under `obj`; a malformed place stops silently.
    static void ScribeLine(engine::SceneObject* obj, const std::string& points, const std::string& name);
    // The lines of one course; throws std::out_of_range at the first missing point.
    static void SetLineTrajectoryPoint(engine::SceneObject* lineTrajectoryGame, const std::vector<engine::Vector3>& vec);
    // The hill-start ramp for one place.
    static void CreateASlope(const std::vector<engine::Vector3>& vec, const std::string& name,
                             engine::SceneObject* lineTrajectory);
    // The mean; std::invalid_argument "Points array cannot be null or empty." for none.
    static engine::Vector3 CalculateCenterPoint(const std::vector<engine::Vector3>& points);
    // An area box collider under `free` (the live chain does not use it).
    static void BoxColliderFromPoints(const std::vector<engine::Vector3>& corners, const std::string& name);

    // Helpers shared with the ramp builder.
    // A packaged material ("Map/line", "Map/PQ_Mat"): registered asset or the
    // packaged JSON description; a white unlit stand-in (logged) when missing.
    static std::shared_ptr<engine::Material> MapMaterial(std::string_view path);
    // A white "Map/line" renderer of `width` at both ends on `obj`.
    static engine::LineRenderer* AddWhiteLine(engine::SceneObject* obj, float width);
    // Comma-separated centimetres in metres; std::invalid_argument for a bad number.
    static std::vector<float> ParseLengths(const std::string& text);
    // Dashes along from -> to starting at `from`, read in (gap, dash) pairs,
    // each a new child of `parent`; a list of one value throws std::invalid_argument.
    static void GapDashLine(engine::SceneObject* parent, const engine::Vector3& from, const engine::Vector3& to,
                            const std::vector<float>& gapDash);
    // Normalised to - from; zero when they are closer than 0.00001.
    static engine::Vector3 Direction(const engine::Vector3& from, const engine::Vector3& to);
    // Names layers 9 and 16 in the engine's layer table (idempotent).
    static void RegisterLayers();
    // The content-delivery base from the settings.
    static std::string ContentDeliveryBase();
    // Names the map's components for scene descriptions, templates and
    // packages (area placement, ramp, touch camera, chase camera, labels);
    // call once at start-up.
    static void RegisterComponentTypes();

private:
    static void SideDashes(engine::SceneObject* parent, const engine::Vector3& from, const engine::Vector3& to,
                           const std::vector<float>& dashGap);
    static engine::SceneObject* Dash(engine::SceneObject* parent, const engine::Vector3& a, const engine::Vector3& b);
};

}  // namespace Robot
