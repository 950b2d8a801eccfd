/*
 * Puts the course lines on a ramp in two steps. SlopedHeight copies the points, drops a marker
 * sphere for each and schedules StartPQScribe, which draws through ver as it stands by then and
 * clears the markers. The delay gives the markers time to fall and report their heights, so the
 * lines must not be drawn earlier.
 */
#include "livemap/PQScribe.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/app/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Primitive.h"
#include "engine/physics/Rigidbody.h"
#include "engine/math/Mathf.h"
#include "engine/render/LineRenderer.h"
#include "livemap/RobotGenerateMap.h"
#include "livemap/SlopedBoxGenerator.h"
#include "livemap/SlopedHeight.h"

using engine::Vector3;
using Robot::RobotGenerateMap;

namespace {

const Vector3& At(const std::vector<Vector3>& v, std::size_t i) {
    if (i >= v.size())
        throw std::out_of_range("ramp point " + std::to_string(i) + " missing (" + std::to_string(v.size()) + " given)");
    return v[i];
}

}  // namespace

void PQScribe::SlopedHeight(const std::vector<Vector3>& points, engine::SceneObject* obj) {
    ver = points;
    lineTrajectory = obj;
    // Dropped from above the crest: a marker that starts inside the ramp is
    // pushed out of it and measures the wrong height.
    float dropHeight = 3;
    if (const auto* ramp = GetComponent<SlopedBoxGenerator>()) {
        // Half the width times the tangent of the slope: at 30 degrees and width 10 this is 2.89,
        // so a ramp at height 0 gives a drop height of 3.39; at width 6 the sum is only 2.23 and
        // the 3 stays.
        const float crest = std::tan(ramp->slopeAngle * engine::Mathf::Deg2Rad) * ramp->width_ / 2;
        dropHeight = std::max(dropHeight, GetTransform()->Position().y + crest + 0.5f);
    }
    for (std::size_t i = 0; i < ver.size(); ++i) {
        engine::SceneObject* sphere = engine::CreatePrimitive(engine::PrimitiveType::Sphere);
        sphere->SetName(std::to_string(i));
        sphere->GetTransform()->SetPosition(Vector3(ver[i].x, dropHeight, ver[i].z));
        sphere->GetTransform()->SetLocalScale(Vector3(0.2f, 0.2f, 0.2f));
        auto* marker = sphere->AddComponent<::SlopedHeight>();
        marker->ver = ver[i];
        // Weak, because a marker can outlive this component.
        marker->scribe = engine::Weak(this);
        sphere->AddComponent<engine::Rigidbody>()->drag = 20;
        sphereList.emplace_back(sphere);
    }
    Invoke([this] { StartPQScribe(); }, kDrawDelay, "StartPQScribe");
}

void PQScribe::StartPQScribe() {
    auto line = [this](const Vector3& a, const Vector3& b, float width) {
        engine::SceneObject* child = engine::SceneObject::Create("New Game Object", GetTransform());
        child->SetLayer(RobotGenerateMap::kMapLayer);
        RobotGenerateMap::AddWhiteLine(child, width)->SetPositions({a, b});
    };
    try {
        // This call and the next check indexes 8 and 9, which keeps the unchecked reads of ver
        // below in range. With nine points the first line stays and the second call throws.
        line(At(ver, 0), At(ver, 8), 0.1f);
        line(At(ver, 7), At(ver, 9), 0.1f);
        // One wide line makes the band: it joins the midpoints of P4-P5 and P3-P6 and is as wide
        // as P4 is from P5.
        line((ver[4] + ver[5]) / 2.0f, (ver[3] + ver[6]) / 2.0f, Vector3::Distance(ver[4], ver[5]));
        // Fills jxlistItem if nothing has yet, since the next line dereferences it.
        RobotGenerateMap::DashedLineCreate();
        const std::vector<float> dashes = RobotGenerateMap::ParseLengths(RobotGenerateMap::jxlistItem->PQDottedLine_Centre);
        RobotGenerateMap::GapDashLine(Owner(), ver[2], ver[1], dashes);
        RobotGenerateMap::GapDashLine(Owner(), ver[7], ver[8], dashes);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("hill-start lines stopped: ") + e.what());
    }
    // Removed whether or not every line could be drawn.
    DestroyMarkers();
}

void PQScribe::DestroyMarkers() {
    for (auto& marker : sphereList)
        if (auto* m = marker.Get()) engine::Object::Destroy(m);
    // Emptied so that OnDestroy, coming after a finished drawing, finds nothing left to remove.
    sphereList.clear();
}

void PQScribe::OnDestroy() { DestroyMarkers(); }
