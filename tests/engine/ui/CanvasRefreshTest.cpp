// A root canvas is placed again every frame from what it depends on (the
// screen, its scaler, the pose above it); a frame where none of them changed
// leaves it untouched, and the scaler it keeps is the one on its object now.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "UiFixture.h"

namespace uitest {
namespace {

struct Move {
    const char* name;
    std::function<void(SceneObject* holder, Canvas* canvas)> act;
    Vector2 screen{1920, 1080};
    bool poseSetAgain = true;  // its local pose is written again (not only its size)
};

void PrintTo(const Move& m, std::ostream* os) { *os << m.name; }

class CanvasRefresh : public UiFixture, public testing::WithParamInterface<Move> {};

// An overlay canvas under a plain object (as a car's plate is): wherever the
// object goes, the canvas fills the screen.
TEST_P(CanvasRefresh, OverlayUnderAMovingObjectFillsTheScreenAgain) {
    const Move& m = GetParam();
    SceneObject* holder = SceneObject::Create("Holder");
    holder->GetTransform()->SetLocalPositionAndRotation({5, 1, -3}, Quaternion::Euler(0, 30, 0));
    SceneObject* o = SceneObject::Create("Plate", holder->GetTransform());
    o->AddComponent<RectTransform>();
    auto* canvas = o->AddComponent<Canvas>();
    Frame();
    Frame();
    RectTransform* rt = canvas->rectTransform();
    rt->SetHasChanged(false);
    Frame();
    EXPECT_FALSE(rt->HasChanged()) << "nothing it depends on changed";

    m.act(holder, canvas);
    Frame();
    EXPECT_EQ(rt->HasChanged(), m.poseSetAgain);
    ExpectNear(rt->Position(), {m.screen.x / 2, m.screen.y / 2, 0});
    ExpectNear(rt->Rotation().EulerAngles(), {0, 0, 0}, 1e-2f);
    ExpectNear(rt->sizeDelta(), m.screen);
    ExpectNear(rt->LocalScale(), {1, 1, 1});
}

INSTANTIATE_TEST_SUITE_P(
    Moves, CanvasRefresh,
    testing::Values(
        Move{"ObjectMoved", [](SceneObject* h, Canvas*) { h->GetTransform()->SetLocalPosition({40, 0, 12}); }},
        Move{"ObjectTurned", [](SceneObject* h, Canvas*) { h->GetTransform()->Rotate({0, 75, 10}); }},
        Move{"ScreenResized", [](SceneObject*, Canvas*) { Screen::SetResolution(800, 600); }, {800, 600}},
        Move{"RectangleResizedByHand", [](SceneObject*, Canvas* c) { c->rectTransform()->SetSizeDelta({10, 10}); },
             {1920, 1080},
             false},
        Move{"CanvasMovedByHand",
             [](SceneObject*, Canvas* c) { c->rectTransform()->SetPosition({1, 2, 3}); }}),
    [](const testing::TestParamInfo<Move>& i) { return std::string(i.param.name); });

struct ScalerCase {
    const char* name;
    std::function<void(SceneObject* o)> act;
    float factor;  // at 1920 x 1080 after the change
};

void PrintTo(const ScalerCase& c, std::ostream* os) { *os << c.name; }

class CanvasScalerKept : public UiFixture, public testing::WithParamInterface<ScalerCase> {};

CanvasScaler* AddScaler(SceneObject* o, Vector2 reference) {
    auto* s = o->AddComponent<CanvasScaler>();
    s->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s->referenceResolution = reference;
    return s;
}

TEST_P(CanvasScalerKept, TheScalerOnTheObjectNowIsTheOneThatScales) {
    SceneObject* o = SceneObject::Create("Canvas");
    o->AddComponent<RectTransform>();
    auto* canvas = o->AddComponent<Canvas>();
    if (std::string(GetParam().name) != "AddedAfterTheCanvasWasPlaced") AddScaler(o, {960, 540});
    Frame();
    GetParam().act(o);
    Frame();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), GetParam().factor);
    EXPECT_EQ(canvas->Scaler(), o->GetComponent<CanvasScaler>());
    ExpectNear(canvas->rectTransform()->sizeDelta(), {1920 / GetParam().factor, 1080 / GetParam().factor});
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CanvasScalerKept,
    testing::Values(
        ScalerCase{"AddedAfterTheCanvasWasPlaced", [](SceneObject* o) { AddScaler(o, {480, 270}); }, 4},
        ScalerCase{"ReplacedInOneFrame",
                   [](SceneObject* o) {
                       Object::DestroyImmediate(o->GetComponent<CanvasScaler>());
                       AddScaler(o, {3840, 2160});
                   },
                   0.5f},
        // Without a scaler the factor stays where the last one left it.
        ScalerCase{"Destroyed", [](SceneObject* o) { Object::DestroyImmediate(o->GetComponent<CanvasScaler>()); }, 2},
        ScalerCase{"ReferenceChanged",
                   [](SceneObject* o) { o->GetComponent<CanvasScaler>()->referenceResolution = {1920, 1080}; }, 1}),
    [](const testing::TestParamInfo<ScalerCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace uitest
