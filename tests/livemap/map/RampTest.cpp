/*
 * Builds a ramp from a ten-point course and checks its body, then the lines drawn on its slope.
 * One marker per course point is dropped onto the ramp, PQScribe keeps the resting places in ver,
 * and about two simulated seconds later lines are drawn through them and the markers removed.
 * Tests therefore step to 1.9 seconds to read heights and past 2 seconds to read lines.
 */
#include <cmath>

#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "livemap/PQScribe.h"
#include "livemap/SlopedBoxGenerator.h"
#include "livemap/SlopedHeight.h"
#include "MapFixture.h"

using engine::SceneObject;
using engine::Vector3;
using Robot::RobotGenerateMap;

namespace {

// A hill-start course heading +z from the origin; the built-in ramp then
// spans x -1.575..3.575 and rises from z -0.244 to the ridge at z 19.756.
std::vector<Vector3> HillCourse() {
    // P0 to P1 sets the heading, and P0 to P9 spans the course width of 2. P3 to P6 are the
    // corners of a 1 by 1 box, drawn later as one wide line.
    return {{0, 0, 0}, {0, 0, 10}, {0, 0, 5}, {0.5f, 0, 8}, {0.5f, 0, 9},
            {1.5f, 0, 9}, {1.5f, 0, 8}, {2, 0, 5}, {2, 0, 10}, {2, 0, 0}};
}

// 1.225 is the tangent of the 50.77 degree slope angle and is multiplied by half the ramp's width,
// giving about 3.154.
constexpr float kTop = 1.225f * 5.15f / 2.0f;   // ridge height above the ramp's base
// The ramp's centre is at 20 / 2.05 = 9.756 and half its length is 10, so the slope begins at
// about -0.244.
constexpr float kStart = 9.7560976f - 10.0f;   // world z where the slope begins

// Holds between the slope's start and the ridge, with no clamping outside. At z 5 it gives 0.1 +
// 3.154 * 5.244 / 20, about 0.927.
float Surface(float z) { return 0.1f + kTop * (z - kStart) / 20.0f; }

}  // namespace

class RampTest : public MapTest {
protected:
    SceneObject* BuildRamp(const std::vector<Vector3>& course) {
        SetScenes("AREA1", nlohmann::json::array({Place("x_pdddtchqb_01_y", Points(course))}));
        Generate("area1");
        return RobotGenerateMap::common.Get()->FindDescendant("pdddtchqb");
    }
    static std::vector<SceneObject*> Markers() {
        std::vector<SceneObject*> out;
        // Searches by component instead of under the ramp, so a marker left elsewhere is counted
        // too.
        for (auto* o : engine::FindObjectsOfType<SlopedHeight>()) out.push_back(o->Owner());
        return out;
    }
    static std::vector<SceneObject*> RampLines(SceneObject* ramp) {
        std::vector<SceneObject*> out;
        for (auto* c : ramp->Children())
            if (c->GetComponent<engine::LineRenderer>()) out.push_back(c);
        return out;
    }
};

TEST_F(RampTest, BuiltInTableGivesTheRampBody) {
    SceneObject* ramp = BuildRamp(HillCourse());
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->Layer(), 16);
    auto* gen = ramp->GetComponent<SlopedBoxGenerator>();
    ASSERT_NE(gen, nullptr);
    EXPECT_FLOAT_EQ(gen->length_, 20);
    // The table's 3.15 plus the course width of 2.
    EXPECT_FLOAT_EQ(gen->width_, 5.15f);
    EXPECT_FLOAT_EQ(gen->height, 2.45f);
    EXPECT_NEAR(gen->slopeAngle, 50.77f, 0.01f);

    auto mesh = ramp->GetComponent<engine::MeshFilter>()->sharedMesh();
    ASSERT_NE(mesh, nullptr);
    const float w = 5.15f, l = 20, h = kTop;
    const std::vector<Vector3> expected = {{-w / 2, 0, -l / 2}, {w / 2, 0, -l / 2}, {w / 2, h, l / 2},
                                           {-w / 2, h, l / 2},  {-w / 2, 0, -l / 2}, {w / 2, 0, -l / 2},
                                           {w / 2, 0, l / 2},   {-w / 2, 0, l / 2}};
    ASSERT_EQ(mesh->vertices().size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) ExpectNear(mesh->vertices()[i], expected[i], 1e-3f);
    EXPECT_NEAR(h, 3.154f, 1e-3f);
    // The first two triangles are the slope, the third is the left side and the fourth the right.
    // Their winding decides which way they face.
    EXPECT_EQ(mesh->triangles(), (std::vector<int>{3, 2, 1, 3, 1, 0, 3, 4, 7, 5, 2, 6}));
    ExpectNear(mesh->uv()[2], {1, 1, 0});
    ExpectNear(mesh->uv()[0], {0, 0, 0});
    // The top faces up, the sides outwards.
    EXPECT_GT(mesh->normals()[2].y, 0.5f);
    // The packaged description, not the stand-in for a missing one.
    const auto material = ramp->GetComponent<engine::MeshRenderer>()->sharedMaterial();
    EXPECT_EQ(material->name, "PQ_Mat");
    EXPECT_NEAR(material->color().r, 0.55f, 1e-4f);
    EXPECT_EQ(material->shader()->name(), "Standard");
    auto* collider = ramp->GetComponent<engine::MeshCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->Convex());

    // Along P0 -> P1, centred 20 / 2.05 from the middle of P0 and the last point.
    ExpectNear(ramp->GetTransform()->Position(), {1, 0.1f, 20 / 2.05f}, 1e-3f);
    ExpectNear(ramp->GetTransform()->Forward(), {0, 0, 1});
}

TEST_F(RampTest, ThreeChildHalvesOnTheRampLayer) {
    SceneObject* ramp = BuildRamp(HillCourse());
    ASSERT_NE(ramp, nullptr);
    std::vector<SceneObject*> halves;
    for (auto* c : ramp->Children())
        if (c->GetComponent<engine::MeshCollider>()) halves.push_back(c);
    ASSERT_EQ(halves.size(), 3u);
    const auto mesh = ramp->GetComponent<engine::MeshFilter>()->sharedMesh();
    int turned = 0;
    for (auto* half : halves) {
        EXPECT_EQ(half->Name(), "pdddtchqb");
        EXPECT_EQ(half->Layer(), 16);
        EXPECT_TRUE(half->GetComponent<engine::MeshCollider>()->Convex());
        EXPECT_EQ(half->GetComponent<engine::MeshFilter>()->sharedMesh()->vertices(), mesh->vertices());
        EXPECT_EQ(half->GetComponent<engine::MeshRenderer>()->sharedMaterial()->name, "PQ_Mat");
        // A half turned around and moved by 20 has its high edge at local z 10, where the ramp's
        // own is, so the two form a hill with a way up and a way down.
        if (std::fabs(half->GetTransform()->LocalEulerAngles().y - 180) < 0.01f) {
            ++turned;
            ExpectNear(half->GetTransform()->LocalPosition(), {0, 0, 20});
        } else {
            ExpectNear(half->GetTransform()->LocalPosition(), {0, 0, 0});
        }
    }
    EXPECT_EQ(turned, 2);
}

TEST_F(RampTest, MarkersLandOnTheSurfaceAndLinesFollowTwoSecondsLater) {
    const auto course = HillCourse();
    SceneObject* ramp = BuildRamp(course);
    ASSERT_NE(ramp, nullptr);
    auto* scribe = ramp->GetComponent<PQScribe>();
    ASSERT_NE(scribe, nullptr);

    auto markers = Markers();
    ASSERT_EQ(markers.size(), course.size());
    for (auto* m : markers) {
        // The name holds the course index, so the order in which markers are found does not
        // matter.
        const int i = std::stoi(m->Name());
        // Above the crest (0.1 + 3.154), which is higher than the usual 3.
        ExpectNear(m->GetTransform()->Position(), {course[i].x, 0.1f + kTop + 0.5f, course[i].z}, 1e-3f);
        ExpectNear(m->GetTransform()->LocalScale(), {0.2f, 0.2f, 0.2f});
        EXPECT_FLOAT_EQ(m->GetComponent<engine::Rigidbody>()->drag, 20);
    }
    EXPECT_EQ(scribe->sphereList.size(), course.size());

    // Stops just before the two-second mark, when the markers have come to rest but no line exists
    // yet.
    loop.StepFor(1.9, 1.0f / 30.0f);
    EXPECT_TRUE(RampLines(ramp).empty());
    // Every course point lies on the ramp here: each marker stops on the surface.
    for (std::size_t i = 0; i < course.size(); ++i)
        EXPECT_NEAR(scribe->ver[i].y, Surface(course[i].z) + 0.1f, 0.02f) << "point " << i;

    loop.StepFor(0.2, 1.0f / 30.0f);
    loop.Step(1.0f / 30.0f);
    const auto lines = RampLines(ramp);
    // Two edges, one wide line and three guide dashes on each side. The indexes used below rely on
    // this creation order.
    ASSERT_EQ(lines.size(), 2u + 1u + 3u + 3u);
    for (auto* line : lines) EXPECT_EQ(line->Layer(), 9);
    const auto& v = scribe->ver;
    auto pos = [&](int k) { return Positions(lines[k]); };
    ExpectNear(pos(0)[0], v[0]);
    ExpectNear(pos(0)[1], v[8]);
    ExpectNear(pos(1)[0], v[7]);
    ExpectNear(pos(1)[1], v[9]);
    ExpectNear(pos(2)[0], (v[4] + v[5]) / 2.0f);
    ExpectNear(pos(2)[1], (v[3] + v[6]) / 2.0f);
    EXPECT_NEAR(lines[2]->GetComponent<engine::LineRenderer>()->startWidth, Vector3::Distance(v[4], v[5]), 1e-4f);
    // Guide dashes: gap 0.4, dash 0.4 from P2 towards P1.
    const Vector3 d = (v[1] - v[2]).Normalized();
    ExpectNear(pos(3)[0], v[2] + d * 0.4f);
    ExpectNear(pos(3)[1], v[2] + d * 0.8f);
    EXPECT_TRUE(Markers().empty());
    EXPECT_TRUE(scribe->sphereList.empty());
}

TEST_F(RampTest, MarkersAreRemovedWhenTheCourseIsTooShort) {
    auto course = HillCourse();
    // Leaves P0 to P6, so the very first line lacks its end point P8, and the markers must still
    // be cleaned up.
    course.resize(7);
    SceneObject* ramp = BuildRamp(course);
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(Markers().size(), 7u);
    loop.StepFor(2.2, 1.0f / 30.0f);
    EXPECT_TRUE(Markers().empty());
    EXPECT_TRUE(RampLines(ramp).empty());   // stopped at P8
}

TEST_F(RampTest, MarkersGoWithTheirRamp) {
    SceneObject* ramp = BuildRamp(HillCourse());
    ASSERT_NE(ramp, nullptr);
    loop.Step(0.1f);
    // This happens long before the two-second mark, so the markers cannot be going through their
    // normal removal.
    engine::Object::Destroy(RobotGenerateMap::common.Get()->GetTransform()->Root()->Owner());
    loop.Step(0.1f);
    loop.Step(0.1f);
    EXPECT_TRUE(Markers().empty());
}

TEST_F(RampTest, ShortTableFailsThePlace) {
    RobotGenerateMap::DashedLineCreate();
    // The ramp needs three values. With two, neither ramp nor markers may appear, but the next
    // place is still drawn.
    RobotGenerateMap::jxlistItem->pqData = "20,3";
    SetScenes("AREA1", nlohmann::json::array({Place("x_pdddtchqb_01_y", Points(HillCourse())),
                                              Place("x_qxxs_02_y", "201#0,0#1,1#")}));
    Generate("area1");
    EXPECT_EQ(RobotGenerateMap::common.Get()->FindDescendant("pdddtchqb"), nullptr);
    EXPECT_TRUE(Markers().empty());
    EXPECT_NE(RobotGenerateMap::common.Get()->FindDescendant("qxxs_02"), nullptr);
}

TEST_F(RampTest, MarkerStartingInsideTheCrestStillMeasuresTheSurface) {
    auto course = HillCourse();
    course[8] = {2, 0, 19};   // the surface there is above the markers' start height
    SceneObject* ramp = BuildRamp(course);
    ASSERT_NE(ramp, nullptr);
    auto* scribe = ramp->GetComponent<PQScribe>();
    loop.StepFor(1.9, 1.0f / 30.0f);
    // Surface(19) is about 3.135, near the ridge at 3.254, so the recorded height should be about
    // 3.235.
    EXPECT_NEAR(scribe->ver[8].y, Surface(19) + 0.1f, 0.02f);
}
