// The sample school as the demo shows it: the big map's overview pose of its
// first area has every course point and every point its cars drive through in
// view, and each car's card floats above its car instead of covering it or
// the screen.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/e2e/E2eGround.h"

namespace {

// Empty parts are kept, so the result has one entry more than there are separators: "1,0,2" gives
// three parts, "1," gives "1" and "", and an empty text gives a single empty part.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::string part;
    for (char c : text) {
        if (c == sep) {
            out.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    out.push_back(part);
    return out;
}

class SampleSchoolOverview : public E2eGround {
protected:
    SampleSchoolOverview() : E2eGround("sample-school.json") {}
    // The resolution is set through a static call and can outlast the fixture, so it is reset
    // here, after the base teardown, to keep it from reaching the next test.
    void TearDown() override {
        E2eGround::TearDown();
        engine::Screen::Reset();
    }

    // The course corners of the area, from the scenario's scene table.
    std::vector<engine::Vector3> PlacePoints(const std::string& key) const {
        std::vector<engine::Vector3> out;
        // nlohmann's const operator[] needs the key to exist, so each route must have a "path".
        for (const auto& route : config_["http"]) {
            if (route["path"] != "/robot/getSchoolScenes") continue;
            for (const auto& scene : route["reply"]["result"]["scenes"]) {
                if (scene["scenes_key"] != key) continue;
                // scenes_dot_config is a text that itself holds JSON and needs a second parse. The
                // range loop keeps the parsed temporary alive until it ends.
                for (const auto& line : nlohmann::json::parse(scene["scenes_dot_config"].get<std::string>()))
                    for (const auto& place : line["places"]) {
                        const std::vector<std::string> fields = Split(place["absolutePoints"], '#');
                        // Only lists whose first part is "201" count. "201#1,0,2#3,0,4" yields the
                        // points (1, 0, 2) and (3, 0, 4), which is why the index below starts at
                        // 1.
                        if (fields.empty() || fields[0] != "201") continue;
                        for (std::size_t i = 1; i < fields.size(); ++i) {
                            const std::vector<std::string> xyz = Split(fields[i], ',');
                            if (xyz.size() == 3)
                                out.emplace_back(std::stof(xyz[0]), std::stof(xyz[1]), std::stof(xyz[2]));
                        }
                    }
            }
        }
        return out;
    }

    std::vector<engine::Vector3> TrackPoints() const {
        std::vector<engine::Vector3> out;
        // The tracks are joined into one list without their ids, and only the first three numbers
        // of a sample are read.
        for (const auto& [id, track] : config_["tracks"].items())
            for (const auto& p : track) out.emplace_back(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
        return out;
    }

    // The screen position is handed out even when the answer is false. The z test is needed
    // because a point behind the camera can still project to x and y inside the view.
    bool InView(engine::Camera* cam, const engine::Vector3& world, engine::Vector3* screen = nullptr) const {
        const engine::Vector3 s = cam->WorldToScreenPoint(world);
        if (screen) *screen = s;
        const engine::Rect view = cam->pixelRect();
        return s.z > 0 && s.x >= view.x && s.x <= view.xMax() && s.y >= view.y && s.y <= view.yMax();
    }

    // Steps until the overview flight has landed at the area's height.
    bool OverviewReached() {
        // Both conditions are needed: an idle camera at another height has no action either, and a
        // camera that has passed the height may still be moving.
        return StepUntil([&] {
            return camera_->ActionState == CameraMoveState::CameraMoveState_None &&
                   camera_->GetTransform()->Position().y > camera_->maxDistance - 0.5f;
        });
    }
};

TEST_F(SampleSchoolOverview, CoursesAndTracksOfTheFirstAreaAreInView) {
    engine::Screen::SetResolution(1920, 1080);
    ASSERT_TRUE(StartGround());
    ASSERT_TRUE(OverviewReached());
    engine::Camera* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);

    const std::vector<engine::Vector3> places = PlacePoints("AREA1");
    const std::vector<engine::Vector3> tracks = TrackPoints();
    // The counts keep the loops below from passing on empty lists, which is what PlacePoints
    // returns for an unknown area key.
    ASSERT_GT(places.size(), 20u);
    ASSERT_GT(tracks.size(), 100u);
    for (const auto& p : places) EXPECT_TRUE(InView(cam, p)) << "course point " << p.x << "," << p.z;
    for (const auto& p : tracks) EXPECT_TRUE(InView(cam, p)) << "track point " << p.x << "," << p.z;

    // Close enough that a car is more than a dot: its 4.4 m length spans pixels.
    engine::Vector3 a, b;
    ASSERT_TRUE(InView(cam, tracks.front(), &a));
    ASSERT_TRUE(InView(cam, tracks.front() + engine::Vector3(4.4f, 0, 0), &b));
    // Depth is set to 0 so that only the distance in pixels counts: ends at (900, 500) and (930,
    // 500) are 30 apart and pass.
    EXPECT_GT(engine::Vector3::Distance({a.x, a.y, 0}, {b.x, b.y, 0}), 25.0f);
}

TEST_F(SampleSchoolOverview, CardsFloatAboveTheirCars) {
    engine::Screen::SetResolution(1920, 1080);
    ASSERT_TRUE(StartGround());
    ASSERT_TRUE(OverviewReached());
    // Cars wait below the ground until their first samples place them.
    SendSample(Sample("DEV101", {20, 0, -4}).Gps(23.1291, 113.2644));
    SendSample(Sample("DEV102", {5, 0, 10}).Gps(23.1291, 113.2644));
    // Car() is tested before it is dereferenced, since the condition may run before a car exists.
    ASSERT_TRUE(StepUntil([&] {
        return Car("DEV101") && Car("DEV102") && Car("DEV101")->GetTransform()->Position().y > -0.5f &&
               Car("DEV102")->GetTransform()->Position().y > -0.5f;
    }));
    StepGame(0.5);  // the cards face the camera after a late update
    engine::Camera* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);

    int checked = 0;
    for (const auto& [id, handle] : map_->cars) {
        CarController* car = handle.Get();
        if (!car || !car->Owner()->ActiveInHierarchy()) continue;
        engine::Transform* body = car->GetTransform()->FindDeep("body");
        engine::Transform* card = car->GetTransform()->FindDeep("Canvas");
        ASSERT_NE(body, nullptr) << id;
        ASSERT_NE(card, nullptr) << id;
        auto* canvas = card->Owner()->GetComponent<engine::Canvas>();
        ASSERT_NE(canvas, nullptr) << id;
        EXPECT_EQ(canvas->renderMode, engine::RenderMode::WorldSpace) << id << ": an overlay card sits mid-screen";

        engine::Vector3 roof;
        // The roof is taken half a unit above the body's origin in its local space. A car whose
        // roof is out of view is skipped here, and the count at the end notices it.
        if (!InView(cam, body->TransformPoint({0, 0.5f, 0}), &roof)) continue;
        auto* rect = card->Owner()->GetComponent<engine::RectTransform>();
        ASSERT_NE(rect, nullptr) << id;
        engine::Vector3 corners[4];
        rect->GetWorldCorners(corners);
        float lowest = 1e9f, left = 1e9f, right = -1e9f;
        for (const auto& c : corners) {
            const engine::Vector3 s = cam->WorldToScreenPoint(c);
            lowest = std::min(lowest, s.y);
            left = std::min(left, s.x);
            right = std::max(right, s.x);
        }
        // Screen y grows upwards, so the card clears the roof only if its lowest corner has the
        // larger y.
        EXPECT_GT(lowest, roof.y) << id << ": the card covers its car's roof";
        EXPECT_LT(left, roof.x) << id;
        EXPECT_GT(right, roof.x) << id << ": the card is not over its car";
        // Readable but not a wall: well under a quarter of the screen's width.
        EXPECT_GT(right - left, 60.0f) << id;
        // 1920 / 4 is 480, so the width must lie between 60 and 480 pixels.
        EXPECT_LT(right - left, 1920.0f / 4) << id;
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

}  // namespace
