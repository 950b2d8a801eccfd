/*
 * Static helpers for a driving scene: path strings, angles, a map projection, car pose, distances
 * to planes and ray hits, an object highlight, and number-to-text conversion. Much of it is plain
 * calculation on the arguments, though the pose helpers also move the transform they are given.
 * The ray helpers that search by target name share Lower and Matches to pick their hits. The
 * highlight keeps shared state: SceneObjectTwinkle ends the running one, waits on a timer, then
 * records the object's material and handle in twinkMatList and twinkNowList, which StopTwinkle
 * needs to undo it.
 */
#include "foundation/RobotCommonTools.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "engine/app/Application.h"
#include "engine/core/Transform.h"
#include "engine/math/ColorUtility.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "foundation/TimerUtil.h"

using engine::Vector3;

namespace {

std::string Lower(std::string s) {
    // The cast to unsigned char matters because std::tolower is undefined for negative values
    // other than EOF, and a plain char may be negative for non-ASCII bytes.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// lowerName must already be lower-case, since only the tag and the name are folded here. Callers
// fold it once before their loop. An empty lowerName matches each hit that has a collider with an
// owner.
bool Matches(const engine::RaycastHit& hit, const std::string& lowerName) {
    engine::Collider* c = hit.collider.Get();
    if (!c || !c->Owner()) return false;
    return Lower(c->Owner()->Tag()).find(lowerName) != std::string::npos ||
           Lower(c->Owner()->Name()).find(lowerName) != std::string::npos;
}

}  // namespace

std::string RobotCommonTools::CombinePath(const std::string& path1, const std::string& path2) {
    return path1 + "/" + path2;
}

std::string RobotCommonTools::ProjectPath() {
    std::string data = engine::Application::packagedDataPath();
    // The cut is at the last slash, so "/opt/app/data" gives "/opt/app".
    size_t slash = data.find_last_of('/');
    if (slash == std::string::npos) throw std::invalid_argument("ProjectPath: data folder path has no '/': " + data);
    return data.substr(0, slash);
}

std::string RobotCommonTools::ToWWWPath(const std::string& path) { return "file://" + path; }

// At most one turn is added or removed: 270 becomes -90 and -190 becomes 170. Both 180 and -180
// come back unchanged.
float RobotCommonTools::AngleNormal(float angle) {
    if (angle > 180.0f) return angle - 360.0f;
    if (angle < -180.0f) return angle + 360.0f;
    return angle;
}

// The limits are compared with the folded angle, so they must be given on the same scale. With
// limits -30 and 30, an angle of 350 folds to -10 and is returned as -10, not as 30.
float RobotCommonTools::AngleClamp(float angle, float min, float max) {
    float a = AngleNormal(angle);
    return a < min ? min : (a > max ? max : a);
}

// Takes the matrix's third column, the image of the local z axis. It is not normalised, so any
// scale in the matrix shows in its length.
Vector3 RobotCommonTools::GetForward(const engine::Matrix4x4& m) { return {m.m02, m.m12, m.m22}; }

// Both angles are in degrees; l gives the east value and B the north value. Note the output order:
// xc is north and yc is east. B = 0 gives xc = 0, and l = 180 gives yc of about 173.68.
void RobotCommonTools::MCT84Bl2xy(double l, double B, double& xc, double& yc) {
    double phi = B * kPi / 180.0;
    double lambda = l * kPi / 180.0;
    double s = kEccentricity * std::sin(phi);
    // Corrects for the flattening of the ellipsoid. With zero eccentricity it would be 1 and the
    // formula would be the spherical Mercator one.
    double t = std::pow((1.0 - s) / (1.0 + s), kHalfEccentricity);
    double north = std::log(t * std::tan(phi / 2.0 + kQuarterPi)) * kScale;
    double east = lambda * kScale;
    xc = north / 100000.0;
    yc = east / 100000.0;
}

float RobotCommonTools::GetCarPosOffset_X(float angle, float PrecisionOffset_X) {
    return std::cos(angle * static_cast<float>(kPi / 180.0)) * PrecisionOffset_X;
}

void RobotCommonTools::CalCarCenterPositionEuler(engine::Transform* tf, const Vector3& offset, const Vector3& GPSPos,
                                                 float heading, Vector3& carPos, engine::Quaternion& carEuer) {
    engine::Quaternion r = engine::Quaternion::Euler({0, heading, 0});
    // The pose must be set before TransformPoint, which works from the transform's current
    // position and rotation. With heading 0 and no scaling, GPSPos (10,0,5) and offset (0,0,2)
    // give (10,0,7).
    tf->SetPositionAndRotation(GPSPos, r);
    carPos = tf->TransformPoint(offset);
    carEuer = r;
}

void RobotCommonTools::CalCarCenterPositionEuler(engine::Transform* tf, const Vector3& offset, const Vector3& GPSPos,
                                                 Vector3& carPos) {
    // The rotation is left as it was, so this overload relies on the transform already facing the
    // right way.
    tf->SetPosition(GPSPos);
    carPos = tf->TransformPoint(offset);
}

float RobotCommonTools::GetBetweenPointAngle(const engine::Transform* start, const engine::Transform* curent) {
    Vector3 v = curent->Position() - start->Position();
    Vector3 f = curent->Forward();
    double denom = std::sqrt(double(f.SqrMagnitude()) * double(v.SqrMagnitude()));
    // Two transforms at the same position give a zero vector; answering 0 here avoids dividing by
    // zero.
    if (denom < 1e-15) return 0.0f;
    double cosine = double(Vector3::Dot(f, v)) / denom;
    // Rounding can push the quotient slightly past 1 or -1, where acos would return NaN. The
    // factor in the next step is 180/pi.
    cosine = cosine < -1 ? -1 : (cosine > 1 ? 1 : cosine);
    return static_cast<float>(std::acos(cosine)) * 57.29578f;
}

float RobotCommonTools::GetDistanceToRightEdgeLine(const Vector3& targetWorldPos, const engine::Transform* planel) {
    // The right axis serves as the normal of a plane through planel's position, so the result is
    // signed: positive to its right, negative to its left.
    return GetDistanceToPoint(targetWorldPos, planel->Right(), planel->Position());
}

float RobotCommonTools::CalDistanceTween(const engine::Transform* startPos, const std::string& targetName,
                                         const Vector3& dir, float maxDistance) {
    std::string name = Lower(targetName);
    for (const auto& hit : engine::Physics::RaycastAll(startPos->Position(), dir, maxDistance))
        if (Matches(hit, name)) return hit.distance;
    return 0.0f;
}

float RobotCommonTools::GetDistanceToRightEdgeLine(const engine::Transform* startPos, const std::string& targetName,
                                                   const Vector3& dir, float maxDistance) {
    std::string name = Lower(targetName);
    // The answer is the perpendicular distance to the plane of the struck surface, not the length
    // along the ray. A hit after 10 units at 60 degrees to the normal gives 5.
    for (const auto& hit : engine::Physics::RaycastAll(startPos->Position(), dir, maxDistance))
        if (Matches(hit, name)) return std::fabs(GetDistanceToPoint(startPos->Position(), hit.normal, hit.point));
    return 0.0f;
}

float RobotCommonTools::CalDistanceTweenA_B(const engine::Transform* startPos, const std::string& targetName,
                                            const Vector3& dir, float maxDistance) {
    std::string name = Lower(targetName);
    for (const auto& hit : engine::Physics::RaycastAll(startPos->Position(), dir, maxDistance)) {
        if (!Matches(hit, name)) continue;
        engine::RaycastHit across;
        // The second ray runs straight at the surface, against its normal, and reports whatever it
        // meets first. If it meets nothing, the loop goes on to the next matching hit.
        if (engine::Physics::Raycast(startPos->Position(), hit.normal * -1.0f, across)) return across.distance;
    }
    return 0.0f;
}

float RobotCommonTools::CalDistanceTweenA_B(const engine::Transform* startPos,
                                            const std::vector<engine::Transform*>* targets, const Vector3& dir,
                                            float maxDistance) {
    if (!targets) return 0.0f;
    for (const auto& hit : engine::Physics::RaycastAll(startPos->Position(), dir, maxDistance)) {
        engine::Collider* c = hit.collider.Get();
        if (!c || !c->Owner()) continue;
        const std::string& hitName = c->Owner()->Name();
        bool listed = false;
        // The hit's name is searched for inside each listed name, with case kept: a listed
        // "Wall_01" accepts an object called "Wall" but not one called "wall". Null entries are
        // skipped.
        for (const auto* t : *targets)
            if (t && t->Name().find(hitName) != std::string::npos) listed = true;
        if (!listed) continue;
        engine::RaycastHit again;
        if (engine::Physics::Raycast(startPos->Position(), dir, again)) return again.distance;
    }
    return 0.0f;
}

float RobotCommonTools::GetDisTweenA_B(const engine::Transform* startPos, const std::string&, const Vector3& dir,
                                       float maxDistance) {
    // Kept for its callers; the engine's ray queries always see both faces.
    engine::RaycastHit hit;
    engine::Physics::Raycast(startPos->Position(), dir, hit, maxDistance);
    return 0.0f;
}

engine::Shader* RobotCommonTools::flash() {
    // Kept for the life of the program, so the search or registration is done once. The registered
    // properties are the ones BeginTwinkle sets.
    static engine::Shader* shader = nullptr;
    if (!shader) shader = engine::Shader::Find("dwo/flash");
    if (!shader) shader = engine::Shader::Register("dwo/flash", engine::RenderQueue::Geometry, {"_Color", "_toggle", "_speed"});
    return shader;
}

void RobotCommonTools::SceneObjectTwinkle(engine::SceneObject* go) {
    StopTwinkle();
    // A handle is captured instead of the raw pointer because the object may be destroyed during
    // the delay; the callback then does nothing.
    engine::Handle<engine::SceneObject> target(go);
    qorvi::Util::TimerUtil::AddTimer(0.1f, "", false, true)->OnCompleted([target] {
        engine::SceneObject* obj = target.Get();
        if (!obj) return;
        if (auto* renderer = obj->GetComponent<engine::MeshRenderer>()) {
            // The material has to be saved before BeginTwinkle replaces it. An existing entry is
            // kept, so the flashing material cannot overwrite the saved one.
            if (!twinkMatList.contains(obj->InstanceId())) twinkMatList[obj->InstanceId()] = renderer->material();
        }
        BeginTwinkle(obj, "FE3733", 2);
        twinkNowList.push_back(target);
    });
}

void RobotCommonTools::BeginTwinkle(engine::SceneObject* beginTarget, const std::string& hexadecimal, float speed) {
    engine::Color color;
    // The colour is given without "#", which is added here. A null target or unreadable colour
    // leaves the object unchanged.
    if (!beginTarget || !engine::ColorUtility::TryParseHtmlString("#" + hexadecimal, color)) return;
    auto material = std::make_shared<engine::Material>(flash());
    material->SetColor("_Color", color);
    material->SetFloat("_toggle", 1);
    // A speed of exactly 0 selects the default of 1.2.
    material->SetFloat("_speed", speed == 0 ? 1.2f : speed);
    auto* renderer = beginTarget->GetComponent<engine::MeshRenderer>();
    if (!renderer) return;
    if (!renderer->Enabled()) renderer->SetEnabled(true);
    renderer->SetMaterial(material);
}

void RobotCommonTools::BeginTwinkle(engine::SceneObject* beginTarget) {
    if (!beginTarget) return;
    // Only makes the renderer visible; no material is changed and nothing is recorded for
    // StopTwinkle.
    if (auto* renderer = beginTarget->GetComponent<engine::MeshRenderer>(); renderer && !renderer->Enabled())
        renderer->SetEnabled(true);
}

void RobotCommonTools::StopTwinkle() {
    if (twinkNowList.empty()) return;
    for (const auto& h : twinkNowList) {
        engine::SceneObject* obj = h.Get();
        // Objects destroyed since the highlight began are skipped, as are those whose renderer is
        // missing or already off.
        if (!obj) continue;
        auto* renderer = obj->GetComponent<engine::MeshRenderer>();
        if (!renderer || !renderer->Enabled()) continue;
        if (obj->CompareTag("Scene")) {
            auto found = twinkMatList.find(obj->InstanceId());
            if (found != twinkMatList.end()) renderer->SetMaterial(found->second);
        } else {
            renderer->SetEnabled(false);
        }
    }
    // Both lists are emptied together, so the next highlight saves a fresh material and the old
    // ones are released here.
    twinkNowList.clear();
    twinkMatList.clear();
}

// percent is a fraction, not a number out of 100: 0.25 between (0,0,0) and (8,0,0) gives (2,0,0).
// It is not clamped, so 1.5 lands beyond end. Points that nearly coincide give start.
Vector3 RobotCommonTools::GetBetweenPoint(const Vector3& start, const Vector3& end, float percent) {
    Vector3 d = end - start;
    float distance = d.Magnitude();
    Vector3 unit = distance > 0.00001f ? d / distance : Vector3::Zero();
    return start + unit * (distance * percent);
}

float RobotCommonTools::GetDistanceToPoint(const Vector3& targetWorldPos, const Vector3& planelNomralDir,
                                           const Vector3& planelWorldPos) {
    // Normalising here lets callers pass a normal of any non-zero length. Normal (0,2,0), plane
    // point (0,1,0) and target (5,4,0) give 4 - 1 = 3.
    Vector3 n = planelNomralDir.Normalized();
    return Vector3::Dot(n, targetWorldPos) - Vector3::Dot(n, planelWorldPos);
}

float RobotCommonTools::ConvertSpeedKMHToMs(float kmhVal) {
    if (kmhVal == 0.0f) return 0.0f;
    // 36 km/h gives 10 m/s.
    return kmhVal * 1000.0f / 3600.0f;
}

std::string RobotCommonTools::FloatText(float value) {
    // NaN and the infinities must be answered first: to_chars writes no exponent for them, and the
    // parsing below depends on finding one.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0f) return std::signbit(value) ? "-0" : "0";
    // Shortest round-trip digits, then the system's layout: plain decimals
    // for exponents -4..14, otherwise d.dddE+XX.
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, r.ptr);
    bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    size_t e = sci.find('e');
    int exponent = std::stoi(sci.substr(e + 1));
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (sci[i] != '.') digits += sci[i];
    std::string out;
    // Three plain layouts follow. 0.015 has digits "15" and exponent -2, so one zero goes in after
    // "0.". 1500 has digits "15" and exponent 3, so two zeros are appended. 12.5 has digits "125"
    // and exponent 1, so the point goes after the second digit.
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
            out = digits + std::string(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
        } else {
            out = digits.substr(0, static_cast<size_t>(exponent) + 1) + "." + digits.substr(static_cast<size_t>(exponent) + 1);
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        std::string ex = std::to_string(exponent < 0 ? -exponent : exponent);
        // The exponent has at least two digits, so 0.00001 becomes "1E-05".
        if (ex.size() < 2) ex = "0" + ex;
        out += std::string("E") + (exponent < 0 ? "-" : "+") + ex;
    }
    return negative ? "-" + out : out;
}

std::string RobotCommonTools::ConvertVector3ToStr(const Vector3& v) {
    return "X=" + FloatText(v.x) + " Y=" + FloatText(v.y) + " Z=" + FloatText(v.z);
}

// Minutes are not carried into hours: 75 gives "01:15" and 3700 gives "61:40". Testing for less
// than 600 pads the minutes while they have one digit.
std::string RobotCommonTools::ConvertIntToTimeStr(int inputTime) {
    int minutes = inputTime / 60;
    int seconds = inputTime % 60;
    std::string m = std::to_string(minutes);
    std::string s = std::to_string(seconds);
    if (inputTime < 600) m = "0" + m;
    if (seconds <= 9) s = "0" + s;
    return m + ":" + s;
}
