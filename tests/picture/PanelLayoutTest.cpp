// The demo's panels on the packaged canvas at 1280x720, 1920x1080 and
// 3840x2160: the canvas scales from its 1920x1080 reference, so every panel
// lies inside the screen and keeps its place relative to the screen, and a
// tap lands where the renderer draws.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/gl/EglSurfacelessContext.h"
#include "engine/gl/GlDevice.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/gl/ui/UiRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "tests/e2e/E2eGround.h"

namespace {

struct ScreenSize {
    int width, height;
};
// GoogleTest prints a parameter through this, so a failure names the size as 1280x720 rather than
// as raw bytes.
void PrintTo(const ScreenSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }

// All three are 16:9 like the reference, so one factor, width / 1920, fits both axes: 2/3, 1 and
// 2.
const std::vector<ScreenSize> kSizes{{1280, 720}, {1920, 1080}, {3840, 2160}};

engine::SceneObject* PackagedCanvas() {
    auto description = engine::Resources::LoadJson("Prefabs/UI/Canvas");
    return description ? engine::Prefab::Build(*description) : nullptr;
}

// Every drawn UI element under `root` by its path, in screen pixels. What a
// mask clips counts by the mask's own rectangle.
void Collect(engine::SceneObject* o, const std::string& path, std::map<std::string, engine::Rect>& out) {
    if (!o || !o->ActiveInHierarchy()) return;
    auto* rt = dynamic_cast<engine::RectTransform*>(o->GetTransform());
    auto* graphic = o->GetComponent<engine::Graphic>();
    // An object without an enabled graphic isn't recorded, but its children are still visited
    // unless it is a mask. Siblings of the same name share a path, and the later one replaces the
    // earlier.
    if (rt && graphic && graphic->Enabled()) out[path] = rt->ScreenRect();
    // Clipped children may reach past the screen without being seen, so the walk ends at a mask.
    if (o->GetComponent<engine::Mask>() || o->GetComponent<engine::RectMask2D>()) return;
    for (int i = 0; i < o->ChildCount(); ++i) Collect(o->Child(i), path + "/" + o->Child(i)->Name(), out);
}

class PanelLayout : public E2eGround {
protected:
    PanelLayout() : E2eGround("sample-school.json") {}
    void TearDown() override {
        E2eGround::TearDown();
        // The resolution is global; resetting it keeps this test's size from reaching the next.
        engine::Screen::Reset();
    }

    std::map<std::string, engine::Rect> Panels() {
        std::map<std::string, engine::Rect> out;
        // Paths start with Canvas whatever the object's own name, and tests look panels up by such
        // paths.
        Collect(panel_->Owner(), "Canvas", out);
        return out;
    }
    // The small map of the first car, which is calling the screen: the
    // demo's second picture.
    void OpenCallingCar() {
        // A failed ASSERT in here ends this helper alone, so the tests call it inside
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        SendSample(Sample("DEV101", {20, 0, -4}).Gps(23.1291, 113.2644));
        SendSample(Sample("DEV102", {5, 0, 10}).Gps(23.1291, 113.2644));
        // The first call of Car guards the second: the position is read once the car exists.
        ASSERT_TRUE(StepUntil([&] { return Car("DEV101") && Car("DEV101")->GetTransform()->Position().y > -0.5f; }));
        CarController* car = Car("DEV101");
        ASSERT_NE(car->canvas.Get(), nullptr);
        // Fires the click handler directly, so reaching the small map doesn't depend on the layout
        // being tested.
        car->canvas->Find("ImageMoby")->Owner()->GetComponent<engine::Button>()->onClick.Invoke();
        ASSERT_TRUE(StepUntil([&] { return AllState::_currentMap == ESenceInfo::smallMap; }));
        service().SendCallSignal(sim(), "DEV101", "r0", "");
        ASSERT_TRUE(StepUntil([&] { return panel_->_minMapCallIn.Get() && panel_->_minMapCallIn->ActiveSelf(); }));
        StepGame(1.0);  // the strip and the detail texts settle
    }
    // The lower bound on the count keeps an empty map from passing. Half a pixel is allowed for
    // rounding, and a panel outside is named by its path without ending the loop.
    void ExpectInsideTheScreen(const std::map<std::string, engine::Rect>& panels, std::size_t atLeast) {
        const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
        EXPECT_GE(panels.size(), atLeast);
        for (const auto& [path, r] : panels) {
            EXPECT_GE(r.x, -0.5f) << path;
            EXPECT_GE(r.y, -0.5f) << path;
            EXPECT_LE(r.xMax(), w + 0.5f) << path;
            EXPECT_LE(r.yMax(), h + 0.5f) << path;
        }
    }
};

class PanelLayoutAt : public PanelLayout, public testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override {
        // Set before the base SetUp, so that what it builds starts at this size.
        engine::Screen::SetResolution(GetParam().width, GetParam().height);
        PanelLayout::SetUp();
    }
};

TEST_P(PanelLayoutAt, TheCanvasIsTheReferenceScaledToTheScreen) {
    auto* canvas = panel_->Owner()->GetComponent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr) << "the packaged canvas";
    auto* scaler = panel_->Owner()->GetComponent<engine::CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->uiScaleMode, engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(scaler->referenceResolution, engine::Vector2(1920, 1080));
    // At 1280 wide the factor is 0.667; dividing the screen by it gives the same 1920 x 1080 units
    // at each size.
    EXPECT_NEAR(canvas->scaleFactor(), GetParam().width / 1920.0f, 1e-4f);
    const engine::Vector2 units = canvas->rectTransform()->rect().size();
    EXPECT_NEAR(units.x, 1920.0f, 0.05f);
    EXPECT_NEAR(units.y, 1080.0f, 0.05f);
}

TEST_P(PanelLayoutAt, EveryPanelOfTheOverviewLiesInsideTheScreen) {
    ASSERT_TRUE(StartGround());
    StepGame(2.0);
    ExpectInsideTheScreen(Panels(), 8);
}

TEST_P(PanelLayoutAt, EveryPanelOfACallingCarsSmallMapLiesInsideTheScreen) {
    ASSERT_TRUE(StartGround());
    ASSERT_NO_FATAL_FAILURE(OpenCallingCar());
    const auto panels = Panels();
    ExpectInsideTheScreen(panels, 40);
    // The count alone could be met by other panels; these two paths prove that the details and the
    // call are among those measured.
    EXPECT_TRUE(panels.count("Canvas/details(Clone)/Back")) << "the detail panel is drawn";
    EXPECT_TRUE(panels.count("Canvas/MinMapCallIn(Clone)/back")) << "the call panel is drawn";
}

INSTANTIATE_TEST_SUITE_P(Sizes, PanelLayoutAt, testing::ValuesIn(kSizes));

// One run resized: every panel keeps its place relative to the screen.
TEST_F(PanelLayout, TheLayoutKeepsItsProportionsAtEverySize) {
    // At the reference size one unit is one pixel, so these rectangles serve as the measure for
    // the rest.
    engine::Screen::SetResolution(1920, 1080);
    ASSERT_TRUE(StartGround());
    ASSERT_NO_FATAL_FAILURE(OpenCallingCar());
    const auto reference = Panels();
    ASSERT_GE(reference.size(), 40u);
    // One running scene goes through the three sizes; the second is the reference again, so it
    // also shows that a resize can be undone in full.
    for (const ScreenSize& size : kSizes) {
        engine::Screen::SetResolution(size.width, size.height);
        StepGame(0.2);
        const auto panels = Panels();
        const float k = size.width / 1920.0f;
        // Panels are matched by path; one that disappears stops the test, one that is new at this
        // size is not looked at.
        for (const auto& [path, r] : reference) {
            auto it = panels.find(path);
            ASSERT_NE(it, panels.end()) << path << " at " << size.width;
            const engine::Rect& got = it->second;
            // A pixel of rounding at most, at any size.
            EXPECT_NEAR(got.x, r.x * k, 1.0f) << path << " at " << size.width;
            EXPECT_NEAR(got.y, r.y * k, 1.0f) << path << " at " << size.width;
            EXPECT_NEAR(got.width, r.width * k, 1.0f) << path << " at " << size.width;
            EXPECT_NEAR(got.height, r.height * k, 1.0f) << path << " at " << size.width;
        }
    }
}

// The packaged canvas drawn headless: a button is drawn where the event
// system finds it, at every size.
class DrawnWhereTapped : public testing::TestWithParam<ScreenSize> {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        engine::Resources::Clear();
        // The asset root and the component types must be in place before the test loads and builds
        // the prefab.
        engine::Resources::SetRoot(GS_SOURCE_DIR "/assets");
        engine::ui::RegisterComponentTypes();
        // Screen and drawing surface get the same size, so pixel columns match screen coordinates.
        engine::Screen::SetResolution(GetParam().width, GetParam().height);
        std::string error;
        context_ = engine::gl::EglSurfacelessContext::Create(GetParam().width, GetParam().height, &error);
        if (!context_) GTEST_FAIL() << "EGL could not be initialised (scripts/install-deps.sh installs Mesa): " << error;
        device_ = std::make_unique<engine::gl::GlDevice>(*context_);
        ASSERT_TRUE(device_->ok());
        renderer_ = std::make_unique<engine::gl::SceneRenderer>(*device_);
        engine::gl::UiRenderer::Install(*renderer_);
    }
    void TearDown() override {
        // Released in reverse order of creation: the renderer was built on the device, and the
        // device on the context.
        renderer_.reset();
        device_.reset();
        context_.reset();
        engine::Resources::Clear();
        engine::Screen::Reset();
        engine::Log::SetStderr(true);
    }
    engine::Loop loop_{engine::ManualClock{}};
    std::unique_ptr<engine::gl::EglSurfacelessContext> context_;
    std::unique_ptr<engine::gl::GlDevice> device_;
    std::unique_ptr<engine::gl::SceneRenderer> renderer_;
};

TEST_P(DrawnWhereTapped, AButtonOnThePackagedCanvas) {
    auto* system = engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    engine::SceneObject* canvas = PackagedCanvas();
    ASSERT_NE(canvas, nullptr);
    // Only the button: the loading screen would cover it.
    for (int i = canvas->ChildCount() - 1; i >= 0; --i) canvas->Child(i)->SetActive(false);
    // Made after the loop that switches the children off, so it is the one active child.
    engine::SceneObject* o = engine::SceneObject::Create("Probe", canvas->GetTransform());
    auto* rt = o->AddComponent<engine::RectTransform>();
    // Anchors and pivot at the lower-left corner make the position the offset of that corner: 300
    // units become pixel 200 at 1280 wide and 600 at 3840.
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0, 0});
    rt->SetAnchoredPosition({300, 200});  // reference units
    rt->SetSizeDelta({400, 120});
    o->AddComponent<engine::Image>()->color = engine::Color::red;
    o->AddComponent<engine::Button>();
    loop_.Step(1.0f / 30);
    engine::Canvas::ForceUpdateCanvases();
    renderer_->Render();
    const std::vector<std::uint8_t> px = context_->ReadPixels();
    const int w = GetParam().width;
    auto red = [&](int x, int y) {
        // Four bytes to a pixel, rows w pixels long. y is used as it stands, so pixel rows and
        // ScreenRect have to count from the same edge. The limits tolerate small colour
        // deviations.
        const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
        return px[i] > 200 && px[i + 1] < 60 && px[i + 2] < 60;
    };

    const float k = w / 1920.0f;
    const engine::Rect r = rt->ScreenRect();
    EXPECT_NEAR(r.x, 300 * k, 0.5f);
    EXPECT_NEAR(r.width, 400 * k, 0.5f);
    // The drawn span along the middle row.
    const int row = static_cast<int>(r.y + r.height / 2);
    // -1 means no red pixel yet; first is set once, while last moves on with each red pixel.
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x)
        if (red(x, row)) {
            if (first < 0) first = x;
            last = x;
        }
    ASSERT_GE(first, 0) << "the button is not drawn";
    EXPECT_NEAR(first, r.x, 1.5f);
    EXPECT_NEAR(last + 1, r.xMax(), 1.5f);
    // Inside the drawn span the tap finds the button; beside it, nothing.
    const auto inside = system->RaycastFirst({static_cast<float>(first) + 2, static_cast<float>(row)});
    ASSERT_NE(inside.gameObject.Get(), nullptr);
    EXPECT_EQ(inside.gameObject.Get()->Name(), "Probe");
    // The offsets clear the 1.5 pixel tolerance: the edge lies at last + 2.5 at most, so last + 3
    // is outside, just as first + 2 was inside.
    const auto beside = system->RaycastFirst({static_cast<float>(last) + 3, static_cast<float>(row)});
    EXPECT_EQ(beside.gameObject.Get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DrawnWhereTapped, testing::ValuesIn(kSizes));

}  // namespace
