// The UI pass drawn headless and compared with reference pictures; checks of
// single pixels say what went wrong when a comparison fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/gl/EglSurfacelessContext.h"
#include "engine/gl/GlDevice.h"
#include "engine/gl/ui/UiRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "tests/engine/gl/GlSceneFixture.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

constexpr int kW = 200, kH = 150;
const Color kBackground(0.1f, 0.2f, 0.3f, 1);

struct Rgb {
    int r, g, b;
};

class UiReference : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        context_ = gl::EglSurfacelessContext::Create(kW, kH, &error);
        ASSERT_NE(context_, nullptr) << error;
        device_ = std::make_unique<gl::GlDevice>(*context_);
        ASSERT_TRUE(device_->ok());
        Screen::SetResolution(kW, kH);
        SceneObject* o = SceneObject::Create("Canvas");
        o->AddComponent<RectTransform>();
        canvas_ = o->AddComponent<Canvas>();
        canvas_->Refresh();
    }
    void TearDown() override { Screen::Reset(); }

    // A rectangle placed by its bottom-left corner in its parent.
    RectTransform* Rect(const char* name, Transform* parent, Vector2 pos, Vector2 size) {
        SceneObject* o = SceneObject::Create(name, parent ? parent : canvas_->GetTransform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    Image* Solid(const char* name, Transform* parent, Vector2 pos, Vector2 size, Color c) {
        auto* img = Rect(name, parent, pos, size)->Owner()->AddComponent<Image>();
        img->color = c;
        return img;
    }
    // 4 x 4 checker of red and green, point sampled.
    static std::shared_ptr<Sprite> Checker() {
        auto tex = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false);
        tex->filterMode = FilterMode::Point;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, (x + y) % 2 ? Color(0, 1, 0, 1) : Color(1, 0, 0, 1));
        tex->Apply();
        return Sprite::Create(tex, {0, 0, 4, 4}, {0.5f, 0.5f}, 100);
    }

    std::vector<std::uint8_t> Draw() {
        device_->BindTarget(nullptr);
        device_->Clear(true, kBackground, true);
        ui_.Draw(*device_);
        auto px = context_->ReadPixels();
        for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
        return px;
    }
    static Rgb At(const std::vector<std::uint8_t>& px, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }

    // Compares with tests/engine/gl/reference/<name>.png; GS_UPDATE_REFERENCES=1 rewrites it.
    static void CompareWithReference(const std::vector<std::uint8_t>& px, const std::string& name) {
        Texture2D shot(kW, kH, TextureFormat::RGBA32, false);
        ASSERT_TRUE(shot.LoadRawTextureData(px));
        const auto png = shot.EncodeToPNG();
        const fs::path out = fs::path(GS_BINARY_DIR) / "test-output" / (name + ".png");
        fs::create_directories(out.parent_path());
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                  static_cast<std::streamsize>(png.size()));
        const fs::path ref = fs::path(GS_SOURCE_DIR) / "tests/engine/gl/reference" / (name + ".png");
        if (const char* u = std::getenv("GS_UPDATE_REFERENCES"); u && std::string(u) == "1") fs::copy_file(out, ref, fs::copy_options::overwrite_existing);
        std::ifstream in(ref, std::ios::binary);
        ASSERT_TRUE(in) << "no reference " << ref << " (this run's picture: " << out << ")";
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Texture2D want(1, 1, TextureFormat::RGBA32, false);
        ASSERT_TRUE(want.LoadImage(bytes));
        ASSERT_EQ(want.width(), kW);
        ASSERT_EQ(want.height(), kH);
        const auto expected = want.GetRawTextureData();
        int off = 0;
        for (std::size_t i = 0; i < px.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(px[i + c]) - int(expected[i + c])) > 12) {
                    ++off;
                    break;
                }
        // A few edge pixels may round differently on another rasteriser.
        EXPECT_LE(off, kW * kH / 200) << off << " pixels differ from " << ref << "; see " << out;
    }

    Loop loop_{ManualClock{}};
    std::unique_ptr<gl::EglSurfacelessContext> context_;
    std::unique_ptr<gl::GlDevice> device_;
    Canvas* canvas_ = nullptr;
    gl::UiRenderer ui_;
};

void ExpectRgb(Rgb got, Rgb want, int tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

TEST_F(UiReference, ScrollViewMaskGroupAlphaAndChineseText) {
    // A scroll view whose content sticks out 40 px to the left of its viewport.
    auto* view = Rect("Scroll View", nullptr, {20, 20}, {100, 80});
    view->Owner()->AddComponent<RectMask2D>();
    auto* content = Rect("Content", view, {-40, 10}, {140, 60});
    auto* picture = content->Owner()->AddComponent<Image>();
    picture->SetSprite(Checker());
    auto* scroll = view->Owner()->AddComponent<ScrollRect>();
    scroll->content = content;

    // Canvas groups multiply: 0.5 on the panel, 0.5 again on the lower box.
    auto* panel = Rect("Panel", nullptr, {130, 20}, {60, 80});
    panel->Owner()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Solid("Red", panel, {0, 40}, {60, 40}, Color(1, 0, 0, 1));
    auto* lower = Solid("Blue", panel, {0, 0}, {60, 35}, Color(0, 0, 1, 1));
    lower->Owner()->AddComponent<CanvasGroup>()->alpha = 0.5f;

    auto* label = Rect("Label", nullptr, {10, 110}, {180, 34})->Owner()->AddComponent<Text>();
    label->text = "训练<color=#ffcc00>场地</color>";
    label->fontSize = 28;
    label->color = Color::white;

    const auto px = Draw();
    // Inside the viewport the checker shows, red or green cells of 35 x 15 px.
    const Rgb cell = At(px, 70, 60);
    EXPECT_TRUE((cell.r > 240 && cell.g < 15) || (cell.g > 240 && cell.r < 15)) << cell.r << "," << cell.g;
    EXPECT_LT(cell.b, 15);
    // The content left of the viewport is clipped away.
    ExpectRgb(At(px, 10, 60), {26, 51, 77}, 2, "clipped content");
    ExpectRgb(At(px, 19, 60), {26, 51, 77}, 2, "clipped content at the edge");
    // Group alpha: half red over the background, then a quarter blue.
    ExpectRgb(At(px, 160, 80), {140, 25, 38}, 3, "red at group alpha 0.5");
    ExpectRgb(At(px, 160, 35), {19, 38, 121}, 3, "blue at 0.5 x 0.5");

    // The text: white first half, the tag's amber second half.
    int white = 0, amber = 0, wrong = 0;
    for (int y = 110; y < 144; ++y)
        for (int x = 10; x < 122; ++x) {
            const Rgb p = At(px, x, y);
            const bool isWhite = p.r > 220 && p.g > 220 && p.b > 220;
            const bool isAmber = p.r > 220 && p.g > 170 && p.g < 230 && p.b < 60;
            if (x < 66) white += isWhite, wrong += isAmber;
            else amber += isAmber, wrong += isWhite;
        }
    EXPECT_GT(white, 60);
    EXPECT_GT(amber, 60);
    EXPECT_EQ(wrong, 0);
    CompareWithReference(px, "ui_scroll_mask_group_text");
}

TEST_F(UiReference, SlicedFilledRawImagesAndAHiddenMaskGraphic) {
    // Sliced: a 9 x 9 sprite with 4 px borders, a white centre pixel and coloured rims.
    auto tex = std::make_shared<Texture2D>(9, 9, TextureFormat::RGBA32, false);
    tex->filterMode = FilterMode::Point;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            tex->SetPixel(x, y, x == 4 && y == 4 ? Color::white : Color(1, 0.5f, 0, 1));
    tex->Apply();
    auto sliced = Rect("Sliced", nullptr, {10, 10}, {80, 50})->Owner()->AddComponent<Image>();
    sliced->SetSprite(Sprite::Create(tex, {0, 0, 9, 9}, {0.5f, 0.5f}, 100, Vector4(4, 4, 4, 4)));
    sliced->type = Image::Type::Sliced;

    // Filled horizontally to 40 % from the left.
    auto* bar = Solid("Bar", nullptr, {100, 10}, {90, 20}, Color(0, 1, 0, 1));
    bar->type = Image::Type::Filled;
    bar->fillMethod = Image::FillMethod::Horizontal;
    bar->SetFillAmount(0.4f);

    // A radial fill to a quarter, clockwise from the top.
    auto* dial = Solid("Dial", nullptr, {100, 40}, {40, 40}, Color(1, 1, 0, 1));
    dial->type = Image::Type::Filled;
    dial->fillMethod = Image::FillMethod::Radial360;
    dial->fillOrigin = 2;
    dial->SetFillAmount(0.25f);

    // A raw image of the checker's right half, under a Mask whose own graphic is hidden.
    auto* holder = Solid("Mask", nullptr, {150, 40}, {40, 60}, Color(1, 1, 1, 1));
    holder->Owner()->AddComponent<Mask>()->showMaskGraphic = false;
    auto* raw = Rect("Raw", holder->rectTransform(), {0, 0}, {40, 100})->Owner()->AddComponent<RawImage>();
    raw->texture = Checker()->texture();
    raw->uvRect = {0.5f, 0, 0.5f, 1};

    const auto px = Draw();
    ExpectRgb(At(px, 50, 35), {255, 255, 255}, 2, "sliced centre stretches the middle pixel");
    ExpectRgb(At(px, 12, 35), {255, 128, 0}, 2, "sliced left border");
    ExpectRgb(At(px, 50, 58), {255, 128, 0}, 2, "sliced top border");
    ExpectRgb(At(px, 120, 20), {0, 255, 0}, 2, "filled part");
    ExpectRgb(At(px, 150, 20), {26, 51, 77}, 2, "unfilled part");
    ExpectRgb(At(px, 130, 70), {255, 255, 0}, 2, "dial: top-right quarter");
    ExpectRgb(At(px, 110, 70), {26, 51, 77}, 2, "dial: top-left stays empty");
    ExpectRgb(At(px, 130, 50), {26, 51, 77}, 2, "dial: bottom-right stays empty");
    // Raw image: texture columns 2 and 3 over 40 px; rows of 25 px; the top 40 px clipped by the mask.
    const Rgb a = At(px, 160, 50), b = At(px, 180, 50);
    EXPECT_TRUE(a.r > 240 && a.g < 15) << "column 2 row 0 is red";
    EXPECT_TRUE(b.g > 240 && b.r < 15) << "column 3 row 0 is green";
    ExpectRgb(At(px, 170, 110), {26, 51, 77}, 2, "raw image clipped above the mask");
    CompareWithReference(px, "ui_sliced_filled_raw");
}

// Through the scene renderer: a 3D text mesh drawn by the camera, the canvas on top.
class UiOverScene : public gltest::GlSceneFixture {};

TEST_F(UiOverScene, TextMeshInTheSceneAndTheCanvasOnTop) {
    auto* camObj = SceneObject::Create("Main Camera");
    camObj->GetTransform()->SetPosition({0, 0, -10});
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 4;  // 8 pixels a unit
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = kBackground;

    auto* label = SceneObject::Create("Plate")->AddComponent<TextMesh>();
    label->text = "车<color=#00ffff>A</color>";
    label->characterSize = 3;  // 3 units (24 px) an em
    label->anchor = TextAnchor::MiddleCenter;
    label->color = Color(1, 1, 0, 1);

    SceneObject* c = SceneObject::Create("Canvas");
    c->AddComponent<RectTransform>();
    c->AddComponent<Canvas>()->Refresh();
    SceneObject* box = SceneObject::Create("Box", c->GetTransform());
    auto* rt = box->AddComponent<RectTransform>();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta({20, 20});
    rt->SetAnchoredPosition({0, 0});
    box->AddComponent<Image>()->color = Color(0, 0, 1, 1);
    // The box also covers the text's left glyph: the canvas is drawn last.
    SceneObject* cover = SceneObject::Create("Cover", c->GetTransform());
    auto* crt = cover->AddComponent<RectTransform>();
    crt->SetAnchorMin({0, 0});
    crt->SetAnchorMax({0, 0});
    crt->SetPivot({0, 0});
    crt->SetSizeDelta({96, 6});
    crt->SetAnchoredPosition({0, 29});
    cover->AddComponent<Image>()->color = Color(1, 1, 1, 1);

    gl::UiRenderer::Install(*renderer);
    Draw();
    EXPECT_TRUE(Near(At(5, 5), Color(0, 0, 1, 1))) << "overlay box";
    EXPECT_TRUE(Near(At(48, 31), Color::white)) << "the canvas covers the 3D text";
    // Above the cover: the yellow Han character left of the cyan tagged letter.
    int yellow = 0, cyan = 0;
    long yellowX = 0, cyanX = 0;
    for (int y = 36; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto p = At(x, y);
            if (p.r > 200 && p.g > 200 && p.b < 60) ++yellow, yellowX += x;
            if (p.r < 60 && p.g > 200 && p.b > 200) ++cyan, cyanX += x;
        }
    ASSERT_GT(yellow, 15);
    ASSERT_GT(cyan, 10);
    EXPECT_LT(yellowX / yellow, 48);
    EXPECT_GT(cyanX / cyan, 48);
    EXPECT_LT(yellowX / yellow, cyanX / cyan - 10);
    ExpectMatchesReference("ui_text_mesh_under_canvas");
}

}  // namespace
