#pragma once
// Draws the hill-start course on the ramp's surface: drops one marker on
// each course point, and 2 s later draws the lines through the heights the
// markers measured, then removes the markers.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Vector3.h"

class PQScribe : public engine::Component {
public:
    // Seconds from the drop to the drawing.
    static constexpr float kDrawDelay = 2.0f;

    // The course points, updated with the measured heights.
    std::vector<engine::Vector3> ver;
    engine::Handle<engine::SceneObject> lineTrajectory;
    std::vector<engine::Handle<engine::SceneObject>> sphereList;

    void SlopedHeight(const std::vector<engine::Vector3>& ver, engine::SceneObject* obj);
    // P0-P8, P7-P9, the stop band and the two guide lines; needs ten points.
    void StartPQScribe();

protected:
    // Markers that outlive their ramp would lie about forever.
    void OnDestroy() override;

private:
    void DestroyMarkers();
};
