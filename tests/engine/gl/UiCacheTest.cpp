// The UI pass keeps vertices and flattened canvases between frames: after any
// change the next frame must show the new state, exactly as a renderer that
// never drew before shows it. Graphics batched into one call keep the order in
// which overlapping ones are drawn.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/core/Loop.h"
#include "engine/core/Object.h"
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
#include "engine/ui/Text.h"

namespace {

using namespace engine;

// The context and Screen both get this size, so a canvas unit is a pixel, counted from the
// bottom-left corner.
constexpr int kW = 160, kH = 120;

// 4 x 4 checker of red and green, point sampled.
std::shared_ptr<Sprite> Checker(Color a = Color(1, 0, 0, 1), Color b = Color(0, 1, 0, 1)) {
    // Each call makes a new texture, so graphics with separate checkers don't share one even when
    // the colours are equal.
    auto tex = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    tex->filterMode = FilterMode::Point;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, (x + y) % 2 ? b : a);
    tex->Apply();
    return Sprite::Create(tex, {0, 0, 4, 4}, {0.5f, 0.5f}, 100);
}

// A small screen: two overlay canvases, the second with a half-alpha group;
// on the first a masked panel with a group, images, a raw image and texts.
struct Screenful {
    Canvas* first = nullptr;
    Canvas* second = nullptr;
    RectTransform* masked = nullptr;
    RectMask2D* mask = nullptr;
    CanvasGroup* group = nullptr;
    Image* picture = nullptr;  // in the masked panel, half of it outside
    Image* solid = nullptr;
    Image* knob = nullptr;  // the solid's child
    RawImage* raw = nullptr;
    Text* label = nullptr;

    // With anchors and pivot at (0, 0), pos is the offset from the parent's bottom-left corner to
    // the child's, and size is the full size. Picture at (-20, 10) in Masked at (10, 10) therefore
    // starts at (-10, 20).
    static RectTransform* Rect(const char* name, Transform* parent, Vector2 pos, Vector2 size) {
        SceneObject* o = SceneObject::Create(name, parent);
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    static Canvas* MakeCanvas(const char* name, int order) {
        SceneObject* o = SceneObject::Create(name);
        o->AddComponent<RectTransform>();
        auto* c = o->AddComponent<Canvas>();
        c->sortingOrder = order;
        c->Refresh();
        return c;
    }

    // Keeps raw pointers to components that belong to their scene objects. The second canvas stays
    // empty until a change moves a graphic there; its half alpha then makes the move visible.
    Screenful() {
        first = MakeCanvas("First", 0);
        second = MakeCanvas("Second", 1);
        second->Owner()->AddComponent<CanvasGroup>()->alpha = 0.5f;
        Transform* root = first->GetTransform();
        masked = Rect("Masked", root, {10, 10}, {60, 50});
        mask = masked->Owner()->AddComponent<RectMask2D>();
        group = masked->Owner()->AddComponent<CanvasGroup>();
        group->alpha = 0.8f;
        // Spans x -10..40 on the screen, while the mask lets through x 10..70, so only 10..40
        // shows.
        picture = Rect("Picture", masked, {-20, 10}, {50, 30})->Owner()->AddComponent<Image>();
        picture->SetSprite(Checker());
        // Covers x 80..120. The knob reaches from 110 to 125, 5 pixels past it, so a mask added to
        // the solid has something to cut off.
        solid = Rect("Solid", root, {80, 10}, {40, 40})->Owner()->AddComponent<Image>();
        solid->color = Color(0.2f, 0.4f, 1, 1);
        // Sticks out of the solid on the right.
        knob = Rect("Knob", solid->GetTransform(), {30, 25}, {15, 10})->Owner()->AddComponent<Image>();
        knob->color = Color(1, 0.5f, 0, 1);
        raw = Rect("Raw", root, {125, 10}, {30, 30})->Owner()->AddComponent<RawImage>();
        // Only the texture is taken; raw->texture keeps it alive without the sprite made round it.
        raw->texture = Checker(Color(1, 1, 0, 1), Color(0, 0, 1, 1))->texture();
        label = Rect("Label", root, {10, 70}, {140, 40})->Owner()->AddComponent<Text>();
        label->text = "训练场地";
        label->fontSize = 24;
        label->color = Color::white;
    }
};

class UiCache : public testing::Test {
protected:
    // The device needs the context, and Screen must already report the test's size when the
    // canvases are made. A failed ASSERT here also keeps gtest from running the test body.
    void SetUp() override {
        std::string error;
        context_ = gl::EglSurfacelessContext::Create(kW, kH, &error);
        ASSERT_NE(context_, nullptr) << error;
        device_ = std::make_unique<gl::GlDevice>(*context_);
        ASSERT_TRUE(device_->ok());
        Screen::SetResolution(kW, kH);
        screen_ = std::make_unique<Screenful>();
    }
    // The resolution is static state and would otherwise carry over into later tests of the same
    // program.
    void TearDown() override { Screen::Reset(); }

    // Clears to a fixed colour first, so the picture depends only on what ui draws;
    // half-transparent graphics would otherwise blend with the previous frame. The pixels come
    // back as a separate copy, so a later Draw doesn't change them.
    std::vector<std::uint8_t> Draw(gl::UiRenderer& ui) {
        device_->BindTarget(nullptr);
        device_->Clear(true, Color(0.1f, 0.2f, 0.3f, 1), true);
        ui.Draw(*device_);
        return context_->ReadPixels();
    }
    // What a renderer that never drew before shows of the scene as it stands.
    std::vector<std::uint8_t> Fresh() {
        // Starts with nothing kept and ends with the call, so its picture is the measure for ui_.
        // It draws into the same context as ui_ does.
        gl::UiRenderer fresh;
        return Draw(fresh);
    }
    // Counts pixels whose red, green or blue differs at all. Alpha is left out, and the comparison
    // ends with the shorter picture.
    static int Differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        int n = 0;
        for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
            if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
        return n;
    }

    // Members are destroyed in reverse order, so ui_ goes while the device and context still
    // exist. It is also constructed before SetUp makes a context, so its constructor must not need
    // one.
    Loop loop_{ManualClock{}};
    std::unique_ptr<gl::EglSurfacelessContext> context_;
    std::unique_ptr<gl::GlDevice> device_;
    std::unique_ptr<Screenful> screen_;
    gl::UiRenderer ui_;
};

TEST_F(UiCache, AnUnchangedFrameRebuildsNothingAndDrawsTheSame) {
    const auto first = Draw(ui_);
    EXPECT_GT(ui_.stats().rebuilt, 0);
    const auto again = Draw(ui_);
    // The counters belong to the latest Draw, not to the renderer's whole life, so 0 means this
    // frame reused everything.
    EXPECT_EQ(ui_.stats().rebuilt, 0);
    EXPECT_EQ(Differing(first, again), 0);
    EXPECT_EQ(Differing(again, Fresh()), 0);
}

struct Change {
    // Becomes the end of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    std::function<void(Screenful&)> apply;
};

class UiCacheChange : public UiCache, public testing::WithParamInterface<Change> {};

TEST_P(UiCacheChange, TheNextFrameShowsTheNewState) {
    const auto before = Draw(ui_);
    Draw(ui_);  // drawn twice: everything cached
    GetParam().apply(*screen_);
    const auto after = Draw(ui_);
    // Without this check a change that alters no pixel would pass the comparison below even if the
    // renderer had missed it.
    EXPECT_GT(Differing(before, after), 0) << "the change shows nothing";
    EXPECT_EQ(Differing(after, Fresh()), 0) << "the kept state is stale";
}

// Each row changes the scene and tells the renderer nothing; it has to find out by itself in the
// next Draw. A new kind of state that affects the picture needs a row here, with values that alter
// at least one pixel of Screenful.
INSTANTIATE_TEST_SUITE_P(
    Changes, UiCacheChange,
    testing::Values(
        Change{"Text", [](Screenful& s) { s.label->text = "考试"; }},
        Change{"TextColour", [](Screenful& s) { s.label->color = Color(1, 0.8f, 0, 1); }},
        Change{"TextSize", [](Screenful& s) { s.label->fontSize = 14; }},
        Change{"ImageColour", [](Screenful& s) { s.solid->color = Color(1, 0, 0, 1); }},
        Change{"ImageAlpha", [](Screenful& s) { s.solid->SetAlpha(0.3f); }},
        Change{"Sprite", [](Screenful& s) { s.solid->SetSprite(Checker()); }},
        Change{"Fill",
               [](Screenful& s) {
                   // The solid has no sprite, so this covers filling a plain coloured rectangle.
                   s.solid->type = Image::Type::Filled;
                   s.solid->SetFillAmount(0.4f);
               }},
        Change{"Resized", [](Screenful& s) { s.solid->rectTransform()->SetSizeDelta({20, 35}); }},
        Change{"Moved", [](Screenful& s) { s.solid->rectTransform()->SetAnchoredPosition({90, 20}); }},
        Change{"RawImageTexturePixels",
               [](Screenful& s) {
                   // The texture object stays the same and only its contents change, so comparing
                   // pointers can't reveal it. Texels (0, 0) and (1, 1) were both yellow, the
                   // colour of the even cells.
                   auto* tex = static_cast<Texture2D*>(s.raw->texture.get());
                   tex->SetPixel(0, 0, Color(1, 1, 1, 1));
                   tex->SetPixel(1, 1, Color(1, 1, 1, 1));
                   tex->Apply();
               }},
        Change{"RawImageUv", [](Screenful& s) { s.raw->uvRect = {0, 0, 0.5f, 0.5f}; }},
        Change{"GroupAlpha", [](Screenful& s) { s.group->alpha = 0.3f; }},
        Change{"GroupDisabled", [](Screenful& s) { s.group->SetEnabled(false); }},
        Change{"GroupAdded", [](Screenful& s) { s.solid->Owner()->AddComponent<CanvasGroup>()->alpha = 0.4f; }},
        Change{"MaskDisabled", [](Screenful& s) { s.mask->SetEnabled(false); }},
        Change{"MaskAdded", [](Screenful& s) { s.solid->Owner()->AddComponent<RectMask2D>(); }},
        Change{"ChildMoved", [](Screenful& s) { s.knob->rectTransform()->SetAnchoredPosition({5, 5}); }},
        Change{"MaskGraphicHidden",
               [](Screenful& s) {
                   // Adds a component that wasn't there in the cached frames and hides the solid's
                   // own rectangle.
                   s.solid->Owner()->AddComponent<Mask>()->showMaskGraphic = false;
               }},
        Change{"GraphicDisabled", [](Screenful& s) { s.solid->SetEnabled(false); }},
        Change{"ObjectDeactivated", [](Screenful& s) { s.masked->Owner()->SetActive(false); }},
        Change{"GraphicDestroyed", [](Screenful& s) { Object::DestroyImmediate(s.label); }},
        Change{"ReparentedToTheOtherCanvas",
               [](Screenful& s) { s.solid->GetTransform()->SetParent(s.second->GetTransform(), false); }},
        Change{"ReparentedOutOfTheMask",
               [](Screenful& s) { s.picture->GetTransform()->SetParent(s.first->GetTransform(), false); }},
        Change{"CanvasDisabled", [](Screenful& s) { s.first->SetEnabled(false); }}),
    [](const testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST_F(UiCache, ReactivatedGraphicsShowWhatChangedWhileTheyWereHidden) {
    Draw(ui_);
    screen_->masked->Owner()->SetActive(false);
    screen_->label->Owner()->SetActive(false);
    // A frame without the hidden graphics lies between the two states, so what was kept of them is
    // from before the changes below.
    Draw(ui_);
    screen_->picture->color = Color(0.5f, 0.5f, 1, 1);
    screen_->label->text = "隐藏";
    screen_->masked->Owner()->SetActive(true);
    screen_->label->Owner()->SetActive(true);
    // The two pictures may be drawn in either order; each call clears first and returns its own
    // copy.
    EXPECT_EQ(Differing(Draw(ui_), Fresh()), 0);
}

// Overlapping graphics that alternate between two textures keep their order;
// ones that overlap nothing in between join the first call of their texture.
TEST_F(UiCache, BatchedGraphicsKeepTheOrderOfThoseThatOverlap) {
    // Screenful's canvases are switched off so that the counts below cover only the new stack.
    screen_->first->SetEnabled(false);
    screen_->second->SetEnabled(false);
    Canvas* canvas = Screenful::MakeCanvas("Stack", 0);
    Transform* root = canvas->GetTransform();
    auto solid = [&](const char* name, Vector2 pos, Vector2 size, Color c) {
        auto* img = Screenful::Rect(name, root, pos, size)->Owner()->AddComponent<Image>();
        img->color = c;
        return img;
    };
    // Red covers 10..60, the checker 30..70 and blue 50..90 both ways, so each overlaps the next.
    // The three plain images have no sprite, and only the checker brings a texture of its own.
    solid("Red", {10, 10}, {50, 50}, Color(1, 0, 0, 1));
    auto* checker = Screenful::Rect("Checker", root, {30, 30}, {40, 40})->Owner()->AddComponent<Image>();
    // Both cell colours are green, so the pixel read later doesn't depend on the cell it falls in.
    checker->SetSprite(Checker(Color(0, 1, 0, 1), Color(0, 1, 0, 1)));
    solid("Blue", {50, 50}, {40, 40}, Color(0, 0, 1, 1));
    solid("Apart", {120, 10}, {20, 20}, Color(1, 1, 1, 1));

    const auto px = Draw(ui_);
    EXPECT_EQ(ui_.stats().graphics, 4);
    // Apart touches neither the checker nor blue and can move forward into red's call. Blue
    // overlaps the checker, so joining red would put it underneath.
    EXPECT_EQ(ui_.stats().batches, 3);  // red and apart, the checker, blue
    auto at = [&](int x, int y) {
        // Rows run from the bottom with four bytes a pixel: (15, 15) starts at byte (15 * 160 +
        // 15) * 4 = 9660.
        const std::size_t i = (static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4;
        return std::vector<int>{px[i], px[i + 1], px[i + 2]};
    };
    EXPECT_EQ(at(15, 15), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(at(40, 40), (std::vector<int>{0, 255, 0}));  // the checker over red
    EXPECT_EQ(at(65, 65), (std::vector<int>{0, 0, 255}));  // blue over the checker
    EXPECT_EQ(at(130, 20), (std::vector<int>{255, 255, 255}));
}

// Graphics wholly outside the view are left out and counted.
TEST_F(UiCache, GraphicsOutsideTheViewAreNotSent) {
    // x = 210 is past the right edge at 160, and the knob moves out with its parent.
    screen_->solid->rectTransform()->SetAnchoredPosition({kW + 50.0f, 10});
    Draw(ui_);
    // At least one, not exactly one, as the child is outside too. Read before the next Draw
    // replaces the counters.
    EXPECT_GE(ui_.stats().clipped, 1);
    EXPECT_EQ(Differing(Draw(ui_), Fresh()), 0);
}

}  // namespace
