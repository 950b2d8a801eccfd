// The running ground drawn headless: the screenshot shows every car that
// the main camera has in view in the car body's colour, at the pixel the
// camera's own projection gives for its roof.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/core/Transform.h"
#include "engine/gl/FrameOutput.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture2D.h"
#include "tests/e2e/E2eGround.h"

namespace {

class GroundScreenshot : public E2eGround {
protected:
    GroundScreenshot() : E2eGround("main-road.json") {}
    void TearDown() override {
        out_.reset();
        E2eGround::TearDown();
        engine::Screen::Reset();
    }
    std::unique_ptr<engine::gl::FrameOutput> out_;
};

TEST_F(GroundScreenshot, CarsShowInTheirColourWhereTheCameraProjectsThem) {
    constexpr int kWidth = 640, kHeight = 360;
    engine::Screen::SetResolution(kWidth, kHeight);
    ASSERT_TRUE(StartGround());
    const auto shot = root_ / "shot" / "ground.png";
    std::string error;
    out_ = engine::gl::FrameOutput::Headless(loop_, {"", 1, shot.string()}, &error);
    if (!out_) GTEST_FAIL() << "EGL could not be initialised (scripts/install-deps.sh installs Mesa): " << error;
    // Cars wait below the ground until their first samples place them.
    SendSample(Sample("DEV101", {10, 0, 5}));
    SendSample(Sample("DEV102", {30, 0, 5}));
    ASSERT_TRUE(StepUntil([&] {
        return Car("DEV101") && Car("DEV102") && Car("DEV101")->GetTransform()->Position().y > -0.5f &&
               Car("DEV102")->GetTransform()->Position().y > -0.5f;
    }));
    // A view from above the first car (the touch camera stays where the test leaves it).
    camera_->SetEnabled(false);
    CarController* first = map_->cars.begin()->second.Get();
    ASSERT_NE(first, nullptr);
    const engine::Vector3 target = first->GetTransform()->Position();
    engine::Transform* eye = engine::Camera::main()->GetTransform();
    eye->SetPosition(target + engine::Vector3(0, 30, -20));
    eye->LookAt(target);
    StepGame(0.5);
    ASSERT_TRUE(out_->Finish());

    std::ifstream in(shot, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    engine::Texture2D picture(1, 1);
    ASSERT_TRUE(picture.LoadImage(bytes));
    ASSERT_EQ(picture.width(), kWidth);

    engine::Camera* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    const engine::Rect view = cam->pixelRect();
    int seen = 0;
    for (const auto& [id, handle] : map_->cars) {
        CarController* car = handle.Get();
        if (!car || !car->Owner()->ActiveInHierarchy()) continue;
        engine::Transform* body = car->GetTransform()->FindDeep("body");
        ASSERT_NE(body, nullptr) << id;
        const engine::Vector3 s = cam->WorldToScreenPoint(body->TransformPoint({0, 0.5f, 0}));
        if (s.z <= 0 || s.x < view.x + 2 || s.x > view.xMax() - 2 || s.y < view.y + 2 || s.y > view.yMax() - 2)
            continue;
        const engine::Color c = picture.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
        EXPECT_GT(c.r, 0.45f) << id << " at " << s.x << "," << s.y;
        EXPECT_NEAR(c.r, c.g, 0.05f) << id << ": the body's grey, not the ground's green";
        ++seen;
    }
    EXPECT_GE(seen, 1) << "no car in the main camera's view";
}

}  // namespace
