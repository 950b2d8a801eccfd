/*
 * Builds a map from the ground up. GenerateMap lays the plane and the parent objects, picks the
 * scenes whose key matches the map name and gives their places to ScribeLine, which parses the
 * points and passes them to CreateASlope for the ramp or SetLineTrajectoryPoint for flat lines.
 * The scenes come from ServerDataContainer, so RequestSchoolScenes must have stored them first or
 * only the ground appears. Ramp and dash measures are shared through jxlistItem, which
 * DashedLineCreate fills with built-in values until a download replaces it. Parsing errors are
 * thrown and end the place being drawn, not the map.
 */
#include "livemap/RobotGenerateMap.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/JsonMath.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/http/UrlEncode.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Primitive.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "foundation/DateTime.h"
#include "foundation/JsonHelper.h"
#include "livemap/AreaListConfig.h"
#include "livemap/CameraControl.h"
#include "livemap/LineData.h"
#include "livemap/Look2.h"
#include "livemap/LookAtCamera.h"
#include "livemap/ModelConfig.h"
#include "livemap/PQScribe.h"
#include "livemap/RobotGenerateMapData.h"
#include "livemap/SlopedBoxGenerator.h"
#include "livemap/SlopedHeight.h"
#include "livemap/TheThirdPersonCamera.h"
#include "net/AllState.h"
#include "net/DeviceConfigJsonClass.h"
#include "net/HttpRquest.h"
#include "net/ServerAPI.h"
#include "net/ServerDataContainer.h"

using engine::SceneObject;
using engine::Vector3;

namespace Robot {

namespace {

// Returns at least one part, even for an empty text, so callers may read element 0 untested. Empty
// parts are kept: "a##b" gives "a", "" and "b", and a closing separator adds an empty last part.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// The character goes through unsigned char because std::tolower is undefined for negative values,
// which the bytes of non-ASCII text can be.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// A decimal number with a point, blanks around it allowed.
float ParseNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    // std::from_chars does not accept a leading plus sign, so it is taken off first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float value = 0;
    // Reads a point as the decimal mark whatever the locale. The whole text must be used up, so
    // "1.5m" is refused rather than read as 1.5, and infinities and NaN are refused too.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        throw std::invalid_argument("not a number: \"" + std::string(text) + "\"");
    return value;
}

// Turns a short point list into an exception with the index in its text; under ScribeLine that
// ends the place instead of reading past the vector.
const Vector3& At(const std::vector<Vector3>& v, std::size_t i) {
    if (i >= v.size())
        throw std::out_of_range("point " + std::to_string(i) + " missing (" + std::to_string(v.size()) + " given)");
    return v[i];
}

std::string Text(const Vector3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buf;
}

SceneObject* Child(const std::string& name, SceneObject* parent, int layer) {
    SceneObject* o = SceneObject::Create(name, parent ? parent->GetTransform() : nullptr);
    o->SetLayer(layer);
    return o;
}

// Sets positions one by one, so a short list stops at its first missing point.
void Draw(engine::LineRenderer* line, const std::vector<Vector3>& vec, std::initializer_list<std::size_t> indexes) {
    // The count comes first because SetPosition fills existing slots by index.
    line->SetPositionCount(static_cast<int>(indexes.size()));
    int k = 0;
    for (std::size_t i : indexes) line->SetPosition(k++, At(vec, i));
}

}  // namespace

std::string RobotGenerateMap::ContentDeliveryBase() {
    return engine::Settings::Main().GetString(kContentDeliveryBaseSetting, kDefaultContentDeliveryBase);
}

void RobotGenerateMap::RegisterComponentTypes() {
    engine::ComponentTypes::Register<AreaListConfig>("AreaListConfig");
    engine::ComponentTypes::Register<ModelConfig>("ModelConfig");
    engine::ComponentTypes::Register<SlopedBoxGenerator>("SlopedBoxGenerator");
    engine::ComponentTypes::Register<PQScribe>("PQScribe");
    engine::ComponentTypes::Register<SlopedHeight>("SlopedHeight");
    engine::ComponentTypes::Register<CameraControl>("CameraControl");
    engine::ComponentTypes::Register<TheThirdPersonCamera>("TheThirdPersonCamera");
    engine::ComponentTypes::Register<Look2>("Look2");
    engine::ComponentTypes::Register<LookAtCamera>("LookAtCamera");
}

// A layer that already has a name keeps it, so the call GenerateMap makes for each map changes
// nothing after the first.
void RobotGenerateMap::RegisterLayers() {
    if (engine::LayerMask::LayerToName(kMapLayer).empty()) engine::LayerMask::SetLayerName(kMapLayer, "Map");
    if (engine::LayerMask::LayerToName(kSlopeLayer).empty()) engine::LayerMask::SetLayerName(kSlopeLayer, "Slope");
}

// Tries the loaded resources, then a JSON description, then a plain white material, and so does
// not return null. Whichever is made gets registered under the path, so later lines share it
// instead of building it again.
std::shared_ptr<engine::Material> RobotGenerateMap::MapMaterial(std::string_view path) {
    if (auto m = engine::Resources::Load<engine::Material>(path)) return m;
    std::shared_ptr<engine::Material> m;
    if (auto d = engine::Resources::LoadJson(path); d && d->is_object()) {
        try {
            m = std::make_shared<engine::Material>(
                engine::Shader::Register(d->value("shader", std::string("Unlit/Color"))));
            // The default name is the part after the last slash, "line" for "Map/line". Without a
            // slash, rfind gives npos, adding 1 wraps to 0 and the whole path is used.
            m->name = d->value("name", std::string(path.substr(path.rfind('/') + 1)));
            if (d->contains("color")) m->SetColor(d->at("color").get<engine::Color>());
            if (d->contains("renderQueue")) m->SetRenderQueue(d->at("renderQueue").get<int>());
        } catch (const std::exception& e) {
            engine::Log::Error("材质读取失败 " + std::string(path) + ": " + e.what());
            // Drops a half-configured material so that the white one below takes its place.
            m.reset();
        }
    }
    if (!m) {
        // Lines stay visible without the packaged material.
        engine::Log::Error("缺少材质 " + std::string(path));
        m = std::make_shared<engine::Material>(engine::Shader::Register("Unlit/Color"));
        m->name = std::string(path.substr(path.rfind('/') + 1));
        m->SetColor(engine::Color::white);
    }
    engine::Resources::Register<engine::Material>(std::string(path), m);
    return m;
}

// Leaves the line without positions; the caller must set them.
engine::LineRenderer* RobotGenerateMap::AddWhiteLine(SceneObject* obj, float width) {
    auto* line = obj->AddComponent<engine::LineRenderer>();
    line->startWidth = width;
    line->endWidth = width;
    line->SetSharedMaterial(MapMaterial("Map/line"));
    line->startColor = engine::Color::white;
    line->endColor = engine::Color::white;
    return line;
}

// Divides by 100: "40,80" becomes 0.4 and 0.8. An empty text throws, because Split still yields
// one empty part and ParseNumber refuses it.
std::vector<float> RobotGenerateMap::ParseLengths(const std::string& text) {
    std::vector<float> values;
    for (const std::string& part : Split(text, ',')) values.push_back(ParseNumber(part) / 100.0f);
    return values;
}

// Points closer than 0.00001 give the zero vector instead of a division by almost nothing, so
// callers that need a real direction must test for zero.
Vector3 RobotGenerateMap::Direction(const Vector3& from, const Vector3& to) {
    const Vector3 d = to - from;
    return d.Magnitude() < 0.00001f ? Vector3::Zero() : d.Normalized();
}

// Each dash is an object of its own because a line renderer joins all its positions into one
// strip.
SceneObject* RobotGenerateMap::Dash(SceneObject* parent, const Vector3& a, const Vector3& b) {
    SceneObject* dash = Child("New Game Object", parent, kMapLayer);
    auto* line = AddWhiteLine(dash, 0.1f);
    line->SetPositions({a, b});
    return dash;
}

// Lengths come in pairs, gap first. From x = 0 along x, {0.4, 0.4, 0.4, 0.4} draws 0.4 to 0.8 and
// 1.2 to 1.6. The end point only sets the direction, so the dashes may stop short of it or run
// past it. An odd last value is left unused, an empty list draws nothing and a single value
// throws.
void RobotGenerateMap::GapDashLine(SceneObject* parent, const Vector3& from, const Vector3& to,
                                   const std::vector<float>& gapDash) {
    if (gapDash.size() == 1) throw std::invalid_argument("a dashed line needs gap and dash");
    const Vector3 d = Direction(from, to);
    Vector3 pen = from;
    for (std::size_t i = 0; i + 1 < gapDash.size(); i += 2) {
        pen = pen + d * gapDash[i];
        const Vector3 end = pen + d * gapDash[i + 1];
        Dash(parent, pen, end);
        pen = end;
    }
}

void RobotGenerateMap::SideDashes(SceneObject* parent, const Vector3& from, const Vector3& to,
                                  const std::vector<float>& dashGap) {
    const Vector3 d = Direction(from, to);
    Vector3 pen = from;
    for (std::size_t i = 0; i + 1 < dashGap.size(); i += 2) {
        Dash(parent, pen, pen + d * dashGap[i]);
        pen = pen + d * (dashGap[i] + dashGap[i + 1]);
    }
}

// The mean of the points, not the middle of their bounds: x values 0, 0 and 3 give 1. It throws on
// an empty list, and ScribeLine relies on that before it reads the first point.
Vector3 RobotGenerateMap::CalculateCenterPoint(const std::vector<Vector3>& points) {
    if (points.empty()) throw std::invalid_argument("Points array cannot be null or empty.");
    Vector3 sum = Vector3::Zero();
    for (const Vector3& p : points) sum = sum + p;
    return sum / static_cast<float>(points.size());
}

// Does nothing once an item is set, so it can be called before each use of jxlistItem without
// undoing downloaded values.
void RobotGenerateMap::DashedLineCreate() {
    if (jxlistItem) return;
    JxlistItem item;
    item.jxId = AllState::_schoolId;
    // Length, width and height in whole units, since CreateASlope reads them without the division
    // by 100 that ParseLengths applies to the dash texts below.
    item.pqData = "20,3.15,2.45";
    item.DKDottedLine_Left = "40,80,40,80,40,80,40,80,40,80,40,80";
    item.DKDottedLine_Centre = "33,33,33,33,33,33,33";
    item.CFDottedLine_Left = "40,80,40,80,40,80";
    std::string centre;
    // Yields 22 values of 33 with no leading comma. Read as gap and dash pairs they make 11
    // dashes, the last ending 7.26 from the start.
    for (int i = 0; i < 22; ++i) centre += i ? ",33" : "33";
    item.CFDottedLine_Centre = centre;
    item.PQDottedLine_Centre = "40,40,40,40,40,40";
    jxlistItem = item;
}

// Starts both requests and then waits one second, whether or not they have answered. A caller that
// needs the scenes passes a pointer and waits on the operation stored there.
engine::Routine RobotGenerateMap::GetRobotGenerateMapData(std::shared_ptr<engine::AsyncOperation>* scenes) {
    // Built only while empty, so the time in the address is that of the first call.
    if (modelePath.empty())
        modelePath = ContentDeliveryBase() + kDashedLineFile + engine::UrlEncode(DateTime::Now().ToString());
    // The dash file is requested only when an item is already set; a reply then replaces that item
    // as a whole.
    if (jxlistItem) {
        ServerCommon::ServerAPI::HttpReq<RobotGenerateMapData>(
            modelePath, std::nullopt,
            [](const std::optional<RobotGenerateMapData>& data) {
                if (!data) return;
                // The search does not stop at a hit, so the last entry with the school's id wins.
                // Without a match, or with no data, the present item stays.
                const JxlistItem* found = nullptr;
                for (const JxlistItem& item : data->Jxlist)
                    if (item.jxId == AllState::_schoolId) found = &item;
                if (found) jxlistItem = *found;
            },
            std::nullopt, {}, 10);
    }
    std::shared_ptr<SchoolScenes> reply = RequestSchoolScenes();
    if (scenes) *scenes = reply;
    co_await engine::Seconds(1.0);
}

// Returns at once with an operation that completes on success and failure alike; ok tells the two
// apart.
std::shared_ptr<RobotGenerateMap::SchoolScenes> RobotGenerateMap::RequestSchoolScenes() {
    // Copied now, so the hook gets the id that was asked for even if AllState changes before the
    // reply.
    const std::string schoolId = AllState::_schoolId;
    auto reply = std::make_shared<SchoolScenes>();
    auto answer = HttpRquest::Instance().GetAsync<DeviceConfigJsonClass>(
        ServerCommon::ServerAPI::BASE_HOME_TEST + "/robot/getSchoolScenes", TextTable{{"jxId", schoolId}},
        TextTable{{"Content-Type", "application/json"}});
    // Captures a raw pointer because a shared one would make the operation keep itself alive
    // through its own callback.
    answer->OnCompleted([answer = answer.get(), reply, schoolId](engine::AsyncOperation&) {
        if (answer->value && answer->value->code == 0) {
            // Stored before the hook runs, so the scene start finds the scenes.
            ServerDataContainer::Instance()._ServerConfigResData = answer->value->result;
            reply->ok = true;
            if (ServerCommon::ServerAPI::_loadSence) ServerCommon::ServerAPI::_loadSence(schoolId);
            engine::Log::Info("获取场景配置成功");
        }
        // Comes after ok is set and the hook has run, so whoever waits on the reply sees the final
        // result.
        reply->Complete();
    });
    return reply;
}

// The action runs last, with the flat lines in place; lines on a ramp follow later, after
// PQScribe's delay. A scene whose configuration cannot be parsed ends the method before the action
// is called.
void RobotGenerateMap::GenerateMap(const std::string& mapName, engine::Transform* tran,
                                   const std::function<void(SceneObject*)>& action) {
    RegisterLayers();
    DashedLineCreate();
    // Set again for each map, so the first place drawn moves this map's plane.
    first = true;

    SceneObject* root = SceneObject::Create(mapName, tran);
    SceneObject* planeObj = nullptr;
    if (engine::Prefab prefab = engine::Resources::LoadTemplate("Map/Plane"))
        planeObj = engine::Instantiate(prefab, root->GetTransform());
    if (!planeObj) {
        engine::Log::Error("缺少地面模板 Map/Plane");
        // The built-in plane stands in for a missing template, so the code below has an object to
        // work on.
        planeObj = engine::CreatePrimitive(engine::PrimitiveType::Plane, root->GetTransform());
    }
    if (auto* filter = planeObj->GetOrAddComponent<engine::MeshFilter>(); !filter->sharedMesh())
        filter->SetSharedMesh(engine::PrimitiveMesh(engine::PrimitiveType::Plane));
    // The packaged ground template names no material: the ground's own.
    if (auto* r = planeObj->GetOrAddComponent<engine::MeshRenderer>(); !r->sharedMaterial())
        r->SetSharedMaterial(MapMaterial("Map/ground"));
    planeObj->SetLayer(kMapLayer);
    plane = planeObj;
    common = SceneObject::Create("common", root->GetTransform());
    SceneObject* android = SceneObject::Create("android", root->GetTransform());
    SceneObject* place = SceneObject::Create("Place_K2_PointLocation", android->GetTransform());
    // Kept in a member because BoxColliderFromPoints hangs its areas under it.
    free = SceneObject::Create("free", place->GetTransform());
    SceneObject::Create("exam", place->GetTransform());
    SceneObject::Create("resolve", place->GetTransform());
    SceneObject::Create("CourseTwinkle", android->GetTransform());

    // Only the map name is raised to upper case, so a scenes_key with lower-case letters does not
    // match.
    const std::string key = Upper(mapName);
    if (const auto* scenes = ServerDataContainer::Instance().ScenesData()) {
        for (const ScenesDataJsonClass& scene : *scenes) {
            if (scene.scenes_key != key) continue;
            std::vector<LineData> lines;
            try {
                lines = JsonHelper::ToList<LineData>(scene.scenes_dot_config).value_or(std::vector<LineData>{});
            } catch (const std::exception& e) {
                engine::Log::Error("场景配置解析失败 " + mapName + ": " + e.what());
                return;
            }
            for (const LineData& line : lines)
                for (const PlacePoint& p : line.places) {
                    // Places with inUse equal to 1 are passed over, as are those without points or
                    // a file name.
                    if (p.inUse == 1 || p.absolutePoints.empty() || p.fileName.empty()) continue;
                    ScribeLine(common.Get(), p.absolutePoints, p.fileName);
                }
        }
    }
    if (action) action(root);
}

// Expects points such as "206#1,2#3,4#": a code, then points, each closed by '#'. The code can
// drop the place or override its type, and the second and third parts of the name supply the type
// and the suffix of the new object's name.
void RobotGenerateMap::ScribeLine(SceneObject* obj, const std::string& points, const std::string& name) {
    const std::vector<std::string> fields = Split(points, '#');
    if (fields[0] == "213" || fields[0] == "215") return;
    const std::vector<std::string> parts = Split(name, '_');
    // Four parts are required although only the second and third are read.
    if (parts.size() < 4) return;
    std::string type = parts[1];
    if (fields[0] == "206" || fields[0] == "204") type = "zjzw";
    // Tested after the override, so a place named NONE is still drawn when its code is 206 or 204.
    if (type == "NONE") return;
    try {
        // The object's name carries the type: SetLineTrajectoryPoint reads it back from the part
        // before the first underscore.
        SceneObject* line = Child(Lower(type) + "_" + parts[2], obj, kMapLayer);
        std::vector<Vector3> vec;
        // Skips the code at the front and whatever follows the last '#'. A final point without a
        // closing '#' is therefore not read.
        for (std::size_t i = 1; i + 1 < fields.size(); ++i) {
            const std::vector<std::string> xyz = Split(fields[i], ',');
            if (xyz.size() == 2) {
                // Two numbers are x and z, three are x, y and z, and 0.1 is added to the height so
                // lines lie above the plane at 0: "1,2" becomes (1, 0.1, 2) and "1,0.5,2" becomes
                // (1, 0.6, 2).
                vec.emplace_back(ParseNumber(xyz[0]), 0.1f, ParseNumber(xyz[1]));
            } else if (xyz.size() >= 3) {
                vec.emplace_back(ParseNumber(xyz[0]), ParseNumber(xyz[1]) + 0.1f, ParseNumber(xyz[2]));
            } else {
                throw std::invalid_argument("a point needs two or three numbers: \"" + fields[i] + "\"");
            }
        }
        // Must stay ahead of the reads of vec[0] below, as it throws when no point was parsed.
        line->GetTransform()->SetPosition(CalculateCenterPoint(vec));
        if (first) {
            first = false;
            if (auto* p = plane.Get()) {
                // Brings the ground under the first place and keeps its height at 0; later places
                // leave it there.
                p->GetTransform()->SetPosition(Vector3(vec[0].x, 0, vec[0].z));
                engine::Log::Info("plane.position=" + Text(p->GetTransform()->Position()));
            }
        }
        if (Split(line->Name(), '_')[0] == "pdddtchqb")
            CreateASlope(vec, "pdddtchqb", line);
        else
            SetLineTrajectoryPoint(line, vec);
    } catch (const std::exception& e) {
        // A malformed place ends here; what was drawn stays.
        engine::Log::Debug("place " + name + " stopped: " + e.what());
    }
}

// Chooses the strokes by type. The point order is a fixed convention for each type, so the indexes
// below must match the order in the configuration. A type without a branch draws nothing.
void RobotGenerateMap::SetLineTrajectoryPoint(SceneObject* lineTrajectoryGame, const std::vector<Vector3>& vec) {
    const std::string type = Split(lineTrajectoryGame->Name(), '_')[0];
    // A second, separate stroke needs its own child object, as the first renderer sits on the
    // parent.
    auto subLine = [&]() {
        return AddWhiteLine(Child(type, lineTrajectoryGame, kMapLayer), 0.1f);
    };
    if (type == "cftc" || type == "dcrk") {
        // Two strokes: the edge P0-P1 and the open outline P2 to P7, so at least eight points are
        // needed.
        Draw(AddWhiteLine(lineTrajectoryGame, 0.1f), vec, {0, 1});
        Draw(subLine(), vec, {2, 3, 4, 5, 6, 7});
        DashedLineCreate();
        const bool reverse = type == "dcrk";
        const std::vector<float> centre =
            ParseLengths(reverse ? jxlistItem->DKDottedLine_Centre : jxlistItem->CFDottedLine_Centre);
        // The centre dashes run from P3 towards P6 and begin with a gap.
        GapDashLine(lineTrajectoryGame, At(vec, 3), At(vec, 6), centre);
        const std::vector<float> side =
            ParseLengths(reverse ? jxlistItem->DKDottedLine_Left : jxlistItem->CFDottedLine_Left);
        // The side dashes continue the edge, from P2 towards P1 and from the last point towards
        // P0, and begin with a dash.
        SideDashes(lineTrajectoryGame, At(vec, 2), At(vec, 1), side);
        SideDashes(lineTrajectoryGame, vec.back(), At(vec, 0), side);
    } else if (type == "zjzw") {
        Draw(AddWhiteLine(lineTrajectoryGame, 0.1f), vec, {0, 1, 2});
        Draw(subLine(), vec, {3, 4, 5});
    } else if (type == "qxxs") {
        AddWhiteLine(lineTrajectoryGame, 0.1f)->SetPositions(vec);
    }
}

// The order matters: the ramp is shaped, turned and placed before PQScribe is added, because
// PQScribe reads the slope, width and height of the finished ramp to choose where its markers fall
// from.
void RobotGenerateMap::CreateASlope(const std::vector<Vector3>& vec, const std::string& name,
                                    SceneObject* lineTrajectory) {
    DashedLineCreate();
    std::vector<float> pq;
    for (const std::string& part : Split(jxlistItem->pqData, ',')) pq.push_back(ParseNumber(part));
    if (pq.size() < 3) throw std::invalid_argument("pqData needs length, width and height");
    const Vector3 p0 = At(vec, 0);
    const Vector3 p1 = At(vec, 1);

    SceneObject* parent = common.Get();
    SceneObject* ramp = engine::CreatePrimitive(engine::PrimitiveType::Cube, parent ? parent->GetTransform() : nullptr);
    ramp->SetName(name);
    ramp->SetLayer(kSlopeLayer);
    // The ramp is made 2 wider than the stated width: 3.15 becomes 5.15.
    ramp->AddComponent<SlopedBoxGenerator>()->StartCreate(pq[0], pq[1] + 2, pq[2]);

    const Vector3 d = Direction(p0, p1);
    // Coinciding points give no direction to look along, so the ramp then keeps its rotation.
    if (d != Vector3::Zero()) ramp->GetTransform()->SetRotation(engine::Quaternion::LookRotation(d));
    // Starts midway between the last point and P0 and moves forward by slightly less than half the
    // length: 20 / 2.05 is 9.76, not 10.
    ramp->GetTransform()->SetPosition((vec.back() + p0) / 2.0f + d * (pq[0] / 2.05f));
    ramp->AddComponent<PQScribe>()->SlopedHeight(vec, lineTrajectory);
}

// Makes a box area around a place: it is centred on the mean of the corners, turned along an edge
// chosen by type, and sized from the extents on the world axes with factors for each type.
void RobotGenerateMap::BoxColliderFromPoints(const std::vector<Vector3>& corners, const std::string& name) {
    SceneObject* parent = free.Get();
    SceneObject* area = SceneObject::Create(name, parent ? parent->GetTransform() : nullptr);
    area->GetTransform()->SetPosition(CalculateCenterPoint(corners));
    // Added before the direction test, so an area that returns early still has a box, without the
    // size computed below.
    auto* box = area->AddComponent<engine::BoxCollider>();

    const std::string type = Split(name, '_')[0];
    Vector3 dir = Vector3::Zero();
    if (type == "dcrk" || type == "zjzw")
        dir = At(corners, 2) - At(corners, 1);
    else if (type == "cftc")
        dir = At(corners, 4) - At(corners, 3);
    else if (type == "pdddtchqb" || type == "qxxs")
        dir = At(corners, 1) - At(corners, 2);
    // Also reached by a type with no branch above, since its direction stays zero.
    if (dir.Magnitude() < 0.00001f) {
        engine::Log::Warning("Objects are at the same position, cannot determine direction!");
        return;
    }
    area->GetTransform()->SetRotation(engine::Quaternion::LookRotation(dir.Normalized()));

    float minX = corners[0].x, maxX = corners[0].x, minZ = corners[0].z, maxZ = corners[0].z;
    for (const Vector3& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minZ = std::min(minZ, c.z);
        maxZ = std::max(maxZ, c.z);
    }
    // World-axis extents: corners from x = 2 to 12 and z = 1 to 5 give 10 and 4.
    float ex = maxX - minX, ez = maxZ - minZ;
    if (type == "qxxs") {
        // Undoes the turn made above, so this type's box stays aligned with the world axes.
        area->GetTransform()->SetRotation(engine::Quaternion::Euler(0, 0, 0));
        ex *= 1.2f;
    } else if (type == "pdddtchqb") {
        // Only the x extent is scaled; the z extent is replaced by a fixed 4 whatever the corners
        // say.
        ex *= 9;
        ez = 4;
    } else if (type == "zjzw") {
        ez *= 3.5f;
    } else if (type == "dcrk") {
        ex *= 1.5f;
    }
    const float yaw = area->GetTransform()->EulerAngles().y;
    // The size is in the box's own axes while the extents are in world axes. For cftc a yaw more
    // than 10 degrees from 180 swaps the two: 175 keeps the order, 90 swaps it and also lowers the
    // box from 6 to 2.
    if (type == "cftc" && std::fabs(yaw - 180.0f) > 10.0f)
        box->size = Vector3(ez, 2, ex);
    else
        box->size = Vector3(ex, 6, ez);
}

}  // namespace Robot
