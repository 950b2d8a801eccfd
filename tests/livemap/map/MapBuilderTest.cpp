/*
 * Feeds scene configurations to the map builder and checks the object tree, lines, dashes and
 * colliders it produces. In the map tests the data goes into the shared server container first,
 * Generate then reads it, and the results are looked up through the static handles of
 * RobotGenerateMap, so that order matters. The school data tests fill the container over HTTP from
 * a local simulator and step the loop while the replies arrive. The dash table in jxlistItem is
 * static and stays in force between maps within a test, which lets a test change it before
 * generating.
 */
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "devicesim/Server.h"
#include "engine/app/Settings.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/core/Prefab.h"
#include "livemap/AreaListConfig.h"
#include "livemap/ModelConfig.h"
#include "MapFixture.h"
#include "net/ServerAPI.h"

using engine::SceneObject;
using engine::Vector3;
using Robot::RobotGenerateMap;

namespace {

// Eight ground points along +x, with the pairs apart in z.
std::vector<Vector3> Course8() {
    // P0 to P1 is a straight of length 10, and P2 to P7 run back with a bay reaching x 6 between z
    // 6 and z 4. The spans P3-P6, P2-P1 and P7-P0, where dashes are expected, are each 2 long.
    return {{0, 0, 0}, {0, 0, 10}, {2, 0, 10}, {2, 0, 6}, {6, 0, 6}, {6, 0, 4}, {2, 0, 4}, {2, 0, 0}};
}

// The y is replaced, not added to, because ground lines are expected at height 0.1: (2, 5, 6)
// would give (2, 0.1, 6).
Vector3 Lift(const Vector3& p) { return {p.x, 0.1f, p.z}; }

// Has no behaviour of its own; a routine is started on a component, and this one gives it an
// owner.
class RoutineHost : public engine::Component {};

}  // namespace

TEST_F(MapTest, GeneratedTreeAndActionWithTheRoot) {
    // The key is upper case and the map name lower case, yet they match; the root keeps the name
    // as it was passed.
    SetScenes("AREA1", nlohmann::json::array());
    SceneObject* root = Generate("area1");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "area1");
    auto* t = root->GetTransform();
    for (const char* path : {"common", "android", "android/Place_K2_PointLocation",
                             "android/Place_K2_PointLocation/free", "android/Place_K2_PointLocation/exam",
                             "android/Place_K2_PointLocation/resolve", "android/CourseTwinkle"})
        EXPECT_NE(t->Find(path), nullptr) << path;
    SceneObject* plane = RobotGenerateMap::plane.Get();
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->GetTransform()->Parent(), t);
    EXPECT_EQ(plane->Layer(), 9);
    EXPECT_NE(plane->GetComponent<engine::MeshFilter>()->sharedMesh(), nullptr);
    EXPECT_EQ(RobotGenerateMap::common.Get(), t->Find("common")->Owner());
    EXPECT_EQ(RobotGenerateMap::free.Get(), t->Find("android/Place_K2_PointLocation/free")->Owner());
    // The built-in table is in force after the first map.
    ASSERT_TRUE(RobotGenerateMap::jxlistItem);
    EXPECT_EQ(RobotGenerateMap::jxlistItem->jxId, "S1");
    EXPECT_EQ(RobotGenerateMap::jxlistItem->pqData, "20,3.15,2.45");
}

TEST_F(MapTest, InvalidSceneConfigurationEndsBeforeTheAction) {
    SetScenesText("AREA1", "[{\"lineName\":");
    // The capture must exist before Generate, since the message is written during that call.
    // Generate returns null here because its result is set by the action alone.
    engine::LogCapture log;
    EXPECT_EQ(Generate("area1"), nullptr);
    EXPECT_TRUE(log.Contains("area1"));
}

TEST_F(MapTest, OnlyScenesWithTheUpperCaseKeyAreDrawn) {
    // Filled by hand because SetScenes stores a single scene. "Area1" is compared in upper case,
    // so the first and last entries match and both are drawn, while the stored key "area1" does
    // not match.
    ConfigResultDataJsonClass data;
    for (const char* key : {"AREA1", "area1", "AREA2", "AREA1"}) {
        ScenesDataJsonClass s;
        s.scenes_key = key;
        nlohmann::json places = nlohmann::json::array(
            {Place(std::string("x_qxxs_") + key + "_z", Points({{0, 0, 0}, {1, 0, 1}}))});
        s.scenes_dot_config = nlohmann::json::array({{{"lineName", "l"}, {"places", places}}}).dump();
        data.scenes.push_back(s);
    }
    ServerDataContainer::Instance()._ServerConfigResData = data;
    Generate("Area1");
    auto* common = RobotGenerateMap::common.Get();
    ASSERT_EQ(common->ChildCount(), 2);
    EXPECT_EQ(common->Child(0)->Name(), "qxxs_AREA1");
    EXPECT_EQ(common->Child(1)->Name(), "qxxs_AREA1");
}

// The index lists refer to the lifted course in drawing order, so {0, 1} means a line from P0 to
// P1.
struct CourseCase {
    const char* type;
    int subLines;   // children named after the type
    int dashes;     // with the built-in table
    std::vector<std::size_t> mainLine;
    std::vector<std::size_t> subLine;
};

class CourseTypes : public MapTest, public testing::WithParamInterface<CourseCase> {};

TEST_P(CourseTypes, LinesAndDashesWithTheBuiltInTable) {
    const CourseCase& c = GetParam();
    const auto course = Course8();
    SetScenes("AREA1", nlohmann::json::array({Place(std::string("k_") + c.type + "_01_x", Points(course))}));
    Generate("area1");
    SceneObject* line = RobotGenerateMap::common.Get()->FindDescendant(std::string(c.type) + "_01");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Layer(), 9);
    std::vector<Vector3> lifted;
    for (const auto& p : course) lifted.push_back(Lift(p));
    // The object sits at the centre of the whole course, even when its own renderer draws just two
    // of the points. The renderer's positions are still world positions.
    ExpectNear(line->GetTransform()->Position(), RobotGenerateMap::CalculateCenterPoint(lifted));

    auto* lr = line->GetComponent<engine::LineRenderer>();
    ASSERT_NE(lr, nullptr);
    EXPECT_FLOAT_EQ(lr->startWidth, 0.1f);
    EXPECT_FLOAT_EQ(lr->endWidth, 0.1f);
    EXPECT_EQ(lr->startColor, engine::Color::white);
    ASSERT_NE(lr->sharedMaterial(), nullptr);
    EXPECT_EQ(lr->sharedMaterial()->name, "line");
    const auto main = Positions(line);
    ASSERT_EQ(main.size(), c.mainLine.size());
    for (std::size_t i = 0; i < main.size(); ++i) ExpectNear(main[i], lifted[c.mainLine[i]]);

    int subs = 0;
    // Children are told apart by name: a sub line has the bare type, such as "cftc", while the
    // parent is "cftc_01" and dashes keep the default name.
    for (auto* child : line->Children())
        if (child->Name() == c.type) {
            ++subs;
            EXPECT_EQ(child->Layer(), 9);
            const auto sub = Positions(child);
            ASSERT_EQ(sub.size(), c.subLine.size());
            for (std::size_t i = 0; i < sub.size(); ++i) ExpectNear(sub[i], lifted[c.subLine[i]]);
        }
    EXPECT_EQ(subs, c.subLines);
    EXPECT_EQ(Dashes(line), c.dashes);
    for (auto* child : line->Children()) EXPECT_EQ(child->Layer(), 9);
}

// Dash counts are written as centre plus first side plus second side, so dcrk gives 3 + 6 + 6 =
// 15. The cftc and dcrk types split the course after P1, zjzw splits it after P2, and qxxs draws
// the eight points as one line.
INSTANTIATE_TEST_SUITE_P(
    Types, CourseTypes,
    testing::Values(CourseCase{"cftc", 1, 11 + 3 + 3, {0, 1}, {2, 3, 4, 5, 6, 7}},
                    CourseCase{"dcrk", 1, 3 + 6 + 6, {0, 1}, {2, 3, 4, 5, 6, 7}},
                    CourseCase{"zjzw", 1, 0, {0, 1, 2}, {3, 4, 5}},
                    CourseCase{"qxxs", 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {}}),
    [](const auto& info) { return std::string(info.param.type); });

TEST_F(MapTest, ReverseParkingDashesStartWhereTheTableSays) {
    const auto course = Course8();
    SetScenes("AREA1", nlohmann::json::array({Place("k_dcrk_01_x", Points(course))}));
    Generate("area1");
    SceneObject* line = RobotGenerateMap::common.Get()->FindDescendant("dcrk_01");
    ASSERT_NE(line, nullptr);
    std::vector<std::vector<Vector3>> dashes;
    // The filter drops the sub line. The rest keep creation order, so 0 to 2 are the centre, 3 to
    // 8 the first side and 9 to 14 the second.
    for (auto* child : line->Children())
        if (child->Name() == "New Game Object") dashes.push_back(Positions(child));
    ASSERT_EQ(dashes.size(), 15u);
    // Centre: P3 -> P6 (-z... here P3 (2,6) towards P6 (2,4)), gap 0.33 then dash 0.33.
    const Vector3 p3 = Lift(course[3]), p6 = Lift(course[6]), p2 = Lift(course[2]), p1 = Lift(course[1]);
    // The direction is (0, 0, -1), so the first dash runs from z 5.67 to 5.34 and the third ends
    // at z 4.02, just short of P6 at z 4.
    const Vector3 dc = (p6 - p3).Normalized();
    ExpectNear(dashes[0][0], p3 + dc * 0.33f);
    ExpectNear(dashes[0][1], p3 + dc * 0.66f);
    ExpectNear(dashes[2][1], p3 + dc * 1.98f);
    // First side: from P2 towards P1, dash 0.4 then gap 0.8.
    const Vector3 ds = (p1 - p2).Normalized();
    // Sides begin with a dash, unlike the centre. From x 2 the first dash reaches x 1.6, and after
    // the gap the next starts at 0.4 + 0.8 = 1.2 along, at x 0.8.
    ExpectNear(dashes[3][0], p2);
    ExpectNear(dashes[3][1], p2 + ds * 0.4f);
    ExpectNear(dashes[4][0], p2 + ds * 1.2f);
    // Second side: from the last point towards P0.
    const Vector3 pl = Lift(course[7]), p0 = Lift(course[0]);
    ExpectNear(dashes[9][0], pl);
    ExpectNear(dashes[9][1], pl + (p0 - pl).Normalized() * 0.4f);
}

TEST_F(MapTest, InUseOneIsTheOnlyValueNotDrawn) {
    const std::string pts = Points({{0, 0, 0}, {1, 0, 1}});
    // Value 2 is drawn like 0. The last two places have inUse 0 and are dropped for their empty
    // file name or empty points instead, which leaves a and c in configuration order.
    SetScenes("AREA1", nlohmann::json::array({Place("k_qxxs_a_x", pts, 0), Place("k_qxxs_b_x", pts, 1),
                                              Place("k_qxxs_c_x", pts, 2), Place("", pts, 0),
                                              Place("k_qxxs_d_x", "", 0)}));
    Generate("area1");
    auto* common = RobotGenerateMap::common.Get();
    ASSERT_EQ(common->ChildCount(), 2);
    EXPECT_EQ(common->Child(0)->Name(), "qxxs_a");
    EXPECT_EQ(common->Child(1)->Name(), "qxxs_c");
}

TEST_F(MapTest, CodeTwoHundredSixDrawsARightAngleTurnWithHeights) {
    // The code 206 overrides the type in the file name, so the object is zjzw_01. A point with two
    // numbers is x,z and one with three is x,y,z; the height is raised by 0.1, so 3,4,5 becomes
    // (3, 4.1, 5).
    SetScenes("AREA1", nlohmann::json::array({Place("x_cftc_01_y", "206#1,2#3,4,5#6,7#")}));
    Generate("area1");
    SceneObject* line = RobotGenerateMap::common.Get()->FindDescendant("zjzw_01");
    ASSERT_NE(line, nullptr);
    const auto pts = Positions(line);
    ASSERT_EQ(pts.size(), 3u);
    ExpectNear(pts[0], {1, 0.1f, 2});
    ExpectNear(pts[1], {3, 4.1f, 5});
    ExpectNear(pts[2], {6, 0.1f, 7});
}

struct SkipCase {
    // Becomes part of the test's name, so it must be unique within the list and use just letters
    // and digits.
    const char* name;
    const char* fileName;
    const char* points;
};
class PlacesNotDrawn : public MapTest, public testing::WithParamInterface<SkipCase> {};

TEST_P(PlacesNotDrawn, LeaveNoLineObject) {
    SetScenes("AREA1", nlohmann::json::array({Place(GetParam().fileName, GetParam().points)}));
    Generate("area1");
    // Not even an empty object may remain, which is stricter than what the malformed places are
    // held to.
    EXPECT_EQ(RobotGenerateMap::common.Get()->ChildCount(), 0);
}

// The points are valid in each case, so the file name or the code alone must stop the drawing.
INSTANTIATE_TEST_SUITE_P(Cases, PlacesNotDrawn,
                         testing::Values(SkipCase{"ThreeFields", "x_qxxs_01", "201#1,2#3,4#"},
                                         SkipCase{"TypeNone", "x_NONE_01_y", "201#1,2#3,4#"},
                                         SkipCase{"Code213", "x_qxxs_01_y", "213#1,2#3,4#"},
                                         SkipCase{"Code215", "x_qxxs_01_y", "215#1,2#3,4#"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapTest, NoneWithCode204IsStillARightAngleTurn) {
    // With code 201 the type NONE is skipped, but 204 decides the shape by itself. Six points are
    // given, enough for both halves of the turn.
    SetScenes("AREA1", nlohmann::json::array({Place("x_NONE_02_y", "204#0,0#1,1#2,2#3,3#4,4#5,5#")}));
    Generate("area1");
    EXPECT_NE(RobotGenerateMap::common.Get()->FindDescendant("zjzw_02"), nullptr);
}

TEST_F(MapTest, FirstDrawnPlaceMovesThePlaneLaterOnesDoNot) {
    // A skipped place must not use up the one move, so the plane goes to the second place's first
    // point. Its height 3 is dropped, giving (12, 0, -7), and the third place changes nothing.
    SetScenes("AREA1", nlohmann::json::array({Place("x_qxxs_a_y", "213#50,60#"),     // skipped
                                              Place("x_qxxs_b_y", "201#12,3,-7#20,20#"),
                                              Place("x_qxxs_c_y", "201#90,90#91,91#")}));
    Generate("area1");
    ExpectNear(RobotGenerateMap::plane.Get()->GetTransform()->Position(), {12, 0, -7});
    // A new map waits for its own first line.
    SetScenes("AREA2", nlohmann::json::array({Place("x_qxxs_d_y", "201#-5,8#1,1#")}));
    Generate("area2");
    ExpectNear(RobotGenerateMap::plane.Get()->GetTransform()->Position(), {-5, 0, 8});
}

struct BadPlace {
    const char* name;
    const char* points;
};
class MalformedPlaces : public MapTest, public testing::WithParamInterface<BadPlace> {};

TEST_P(MalformedPlaces, StopSilentlyAndOthersAreDrawn) {
    // The bad place comes first, so finding the second one shows that the failure ended that place
    // and not the whole scene.
    SetScenes("AREA1", nlohmann::json::array({Place("x_qxxs_bad_y", GetParam().points),
                                              Place("x_zjzw_ok_y", "201#0,0#1,0#1,1#2,1#2,2#3,2#")}));
    Generate("area1");
    SceneObject* ok = RobotGenerateMap::common.Get()->FindDescendant("zjzw_ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(Positions(ok).size(), 3u);
    // The bad place's line object may stay, but draws nothing.
    if (SceneObject* bad = RobotGenerateMap::common.Get()->FindDescendant("qxxs_bad")) {
        EXPECT_TRUE(Positions(bad).empty());
    }
}

// OneNumber has a valid first point, 1,2, yet nothing may be drawn from it. The last case lacks
// the # that separates the code from the points.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedPlaces,
                         testing::Values(BadPlace{"OneNumber", "201#1,2#3#"}, BadPlace{"NotANumber", "201#1,x#3,4#"},
                                         BadPlace{"NoPoints", "201#"}, BadPlace{"NoSeparator", "201"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapTest, ShortCourseStopsAtItsFirstMissingPoint) {
    // P0 and P1 are enough for the main line, but the sub line needs P3, so the work ends before
    // any dashes.
    SetScenes("AREA1", nlohmann::json::array({Place("x_cftc_01_y", Points({{0, 0, 0}, {0, 0, 10}, {2, 0, 10}}))}));
    Generate("area1");
    SceneObject* line = RobotGenerateMap::common.Get()->FindDescendant("cftc_01");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Positions(line).size(), 2u);
    EXPECT_EQ(Dashes(line), 0);
}

TEST_F(MapTest, CentreListOfOneValueStopsTheRestOfTheDashes) {
    // The fixture cleared the table, so it has to be created before one of its lists can be
    // changed. The single value forms no gap and dash pair, and the side dashes are lost with the
    // centre ones although their list is untouched.
    RobotGenerateMap::DashedLineCreate();
    RobotGenerateMap::jxlistItem->CFDottedLine_Centre = "33";
    SetScenes("AREA1", nlohmann::json::array({Place("x_cftc_01_y", Points(Course8()))}));
    Generate("area1");
    SceneObject* line = RobotGenerateMap::common.Get()->FindDescendant("cftc_01");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Dashes(line), 0);
}

TEST_F(MapTest, TrailingSingleValuesAreIgnored) {
    RobotGenerateMap::DashedLineCreate();
    // The left list serves both sides, so one pair in each list gives 1 + 1 + 1 = 3 dashes.
    RobotGenerateMap::jxlistItem->CFDottedLine_Centre = "10,20,10";   // one pair
    RobotGenerateMap::jxlistItem->CFDottedLine_Left = "40,80,40";     // one pair
    SetScenes("AREA1", nlohmann::json::array({Place("x_cftc_01_y", Points(Course8()))}));
    Generate("area1");
    EXPECT_EQ(Dashes(RobotGenerateMap::common.Get()->FindDescendant("cftc_01")), 3);
}

TEST_F(MapTest, CenterPointOfNothingFails) {
    try {
        RobotGenerateMap::CalculateCenterPoint({});
        // Records the failure and returns from the test, so the handler below sees just exceptions
        // from the call itself.
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Points array cannot be null or empty.");
    }
    ExpectNear(RobotGenerateMap::CalculateCenterPoint({{0, 0, 0}, {2, 4, 6}}), {1, 2, 3});
}

TEST_F(MapTest, AreaBoxColliderSizes) {
    SetScenes("AREA1", nlohmann::json::array());
    // The colliders are placed under the free node, so a map has to be generated first.
    Generate("area1");
    const std::vector<Vector3> corners = {{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {0, 0, 2}};
    RobotGenerateMap::BoxColliderFromPoints(corners, "qxxs_1");
    RobotGenerateMap::BoxColliderFromPoints(corners, "pdddtchqb_1");
    RobotGenerateMap::BoxColliderFromPoints({{1, 0, 1}, {1, 0, 1}, {1, 0, 1}}, "zjzw_1");
    auto* free = RobotGenerateMap::free.Get();
    auto size = [&](const char* n) { return free->FindDescendant(n)->GetComponent<engine::BoxCollider>()->size; };
    // The type at the start of the name selects the sizing: the same 4 by 2 corners give 4.8 by 2
    // here and 36 by 4 for the next name.
    ExpectNear(size("qxxs_1"), {4 * 1.2f, 6, 2});
    ExpectNear(size("pdddtchqb_1"), {36, 6, 4});
    ExpectNear(size("zjzw_1"), {1, 1, 1});   // same place: default size
    ExpectNear(free->FindDescendant("qxxs_1")->GetTransform()->Position(), {2, 0, 1});
}

// School data against the simulator's HTTP endpoint.
class SchoolDataTest : public MapTest {
protected:
    SchoolDataTest() {
        // These settings are static, so the old address is kept for the destructor to put back.
        // The simulator is a member and is already constructed when this body runs.
        saveBase = ServerCommon::ServerAPI::BASE_HOME_TEST;
        ServerCommon::ServerAPI::BASE_HOME_TEST = sim.HttpUrl();
        ServerCommon::ServerAPI::_loadSence = [this](const std::string& id) {
            hooked.push_back(id);
            // Noted inside the hook because the order is what matters: the scenes have to be
            // stored before it is called.
            scenesWhenHooked = ServerDataContainer::Instance().ScenesData() != nullptr;
        };
        RobotGenerateMap::modelePath.clear();
        engine::Settings::Main().Set(RobotGenerateMap::kContentDeliveryBaseSetting, sim.HttpUrl());
    }
    ~SchoolDataTest() override {
        ServerCommon::ServerAPI::BASE_HOME_TEST = saveBase;
        // The hook captures this fixture, so it must not outlive it.
        ServerCommon::ServerAPI::_loadSence = nullptr;
        engine::Settings::Main().Remove(RobotGenerateMap::kContentDeliveryBaseSetting);
        RobotGenerateMap::modelePath.clear();
    }
    // Runs the routine to its end (it does not wait for the replies).
    void Run() {
        bool done = false;
        auto* host = SceneObject::Create("host");
        // The flag is passed as a parameter, not captured: the coroutine frame keeps its own copy
        // of the pointer, while captures would vanish with the temporary lambda once the routine
        // is suspended.
        host->AddComponent<RoutineHost>()->StartRoutine(
            [](bool* d) -> engine::Routine {
                co_await RobotGenerateMap::GetRobotGenerateMapData();
                *d = true;
            }(&done));
        ASSERT_GE(loop.StepUntil([&] { return done; }, 0.05f, 400), 0);
    }
    // Steps frames until `pred` holds, letting real time pass for the replies.
    bool WaitFor(const std::function<bool()>& pred, int tries = 400) {
        // With the default 400 tries this waits at least two real seconds in total, while the
        // loop's own clock advances by at most 4 seconds.
        for (int i = 0; i < tries; ++i) {
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            loop.Step(0.01f);
        }
        return pred();
    }

    devicesim::Server sim;
    std::string saveBase;
    std::vector<std::string> hooked;
    bool scenesWhenHooked = false;
};

TEST_F(SchoolDataTest, ScenesAreStoredAndTheHookGetsTheSchool) {
    // The space and the ampersand must be escaped in the query, as %20 and %26, while the hook
    // receives the id unescaped.
    AllState::_schoolId = "S 1&2";
    sim.Handle("GET", "/robot/getSchoolScenes", [](const devicesim::RecordedRequest&) {
        return devicesim::HttpReply::Json(
            R"({"code":0,"msg":"OK","result":{"scenes":[{"scenes_key":"AREA1","scenes_dot_config":"[]"}]}})");
    });
    Run();
    ASSERT_TRUE(WaitFor([&] { return !hooked.empty(); }));
    ASSERT_EQ(hooked, std::vector<std::string>{"S 1&2"});
    EXPECT_TRUE(scenesWhenHooked);
    const auto requests = sim.Requests();
    ASSERT_EQ(requests.size(), 1u);   // no table in force yet: no dashed-line file
    EXPECT_EQ(requests[0].path, "/robot/getSchoolScenes");
    EXPECT_EQ(requests[0].query, "jxId=S%201%262");
    EXPECT_EQ(requests[0].Header("Content-Type").value_or(""), "application/json");
    ASSERT_NE(ServerDataContainer::Instance().ScenesData(), nullptr);
    EXPECT_EQ(ServerDataContainer::Instance().ScenesData()->at(0).scenes_key, "AREA1");
}

TEST_F(SchoolDataTest, NonZeroCodeDoesNothing) {
    sim.Handle("GET", "/robot/getSchoolScenes", [](const devicesim::RecordedRequest&) {
        return devicesim::HttpReply::Json(R"({"code":5,"msg":"no","result":{}})");
    });
    Run();
    WaitFor([&] { return sim.Requests().size() == 1; });
    // The absence of an effect cannot be waited for, so a condition that is never true lets about
    // 100 ms pass for a wrong reaction to show.
    WaitFor([] { return false; }, 20);
    EXPECT_TRUE(hooked.empty());
    EXPECT_FALSE(ServerDataContainer::Instance()._ServerConfigResData.has_value());
}

TEST_F(SchoolDataTest, FileReplacesTheTableOnlyOnceATableIsInForce) {
    sim.Handle("GET", "/robot/getSchoolScenes", [](const devicesim::RecordedRequest&) {
        return devicesim::HttpReply::Json(R"({"code":0,"msg":"OK","result":{}})");
    });
    sim.Handle("GET", "/dist/robot/Android/School/RobotGenerateMapData.json", [](const devicesim::RecordedRequest&) {
        return devicesim::HttpReply::Json(
            R"({"Jxlist":[{"jxId":"S1","pqData":"1,1,1"},{"jxId":"S9","pqData":"9,9,9"},{"jxId":"S1","pqData":"30,4,3"}]})");
    });
    // First start-up of the process: the built-in table, the file is not asked for.
    Run();
    WaitFor([&] { return sim.Requests().size() == 1; });
    // Generating a map is what puts the built-in table in force, so the second start-up below
    // takes the other path.
    SetScenes("AREA1", nlohmann::json::array());
    Generate("area1");
    EXPECT_EQ(RobotGenerateMap::jxlistItem->pqData, "20,3.15,2.45");
    EXPECT_EQ(sim.Requests().size(), 1u);
    // The next start-up asks for it, with the date as its query; the last entry of the school wins.
    Run();
    // The school is S1, so the S9 entry is passed over and "30,4,3" must replace both "1,1,1" and
    // the built-in values.
    WaitFor([] { return RobotGenerateMap::jxlistItem->pqData == "30,4,3"; });
    EXPECT_EQ(RobotGenerateMap::jxlistItem->pqData, "30,4,3");
    bool asked = false;
    for (const auto& r : sim.Requests())
        if (r.path == "/dist/robot/Android/School/RobotGenerateMapData.json") {
            asked = true;
            EXPECT_FALSE(r.query.empty());
            EXPECT_EQ(r.query.find(' '), std::string::npos);
        }
    EXPECT_TRUE(asked);
}

TEST_F(MapTest, PackageAreaComponentsReadTheirValues) {
    // The description names its components as text, so the types must be registered before Build
    // looks them up.
    RobotGenerateMap::RegisterComponentTypes();
    const nlohmann::json description = {
        {"name", "scene"},
        {"transform", {{"position", {5, 6, 7}}}},
        {"components",
         {{{"type", "AreaListConfig"},
           {"fields",
            {{"areaList",
              {{{"areaName", "A"}, {"areaID", 3}, {"modelName", "Model"}, {"RotX", 60}, {"MaxDis", 150}}}}}}}}},
        {"children",
         {{{"name", "Model"},
           {"transform", {{"position", {1, 1, 1}}}},
           {"components", {{{"type", "ModelConfig"}, {"fields", {{"Hight", 2.5}, {"MoveX", 80}}}}}}}}}};
    SceneObject* root = engine::Prefab::Build(description);
    ASSERT_NE(root, nullptr);
    auto* list = AreaListConfig::ins.Get();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->areaList.size(), 1u);
    EXPECT_EQ(list->areaList[0].areaID, 3);
    EXPECT_FLOAT_EQ(list->areaList[0].RotX, 60);
    EXPECT_FLOAT_EQ(ModelConfig::ins.Get()->MoveX, 80);
    // The positions are reset by the first step, not by Build. The root goes from (5, 6, 7) to
    // zero, and the model from (1, 1, 1) to its Hight of 2.5.
    loop.Step(0.1f);
    ExpectNear(root->GetTransform()->Position(), {0, 0, 0});
    ExpectNear(root->GetTransform()->Find("Model")->Position(), {0, 2.5f, 0});
}
