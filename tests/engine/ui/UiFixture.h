/*
 * Base fixture for UI tests, which build a tree with MakeCanvas and MakeRect and then advance it
 * with Frame. Screen and Input hold static state, so it is reset on both sides of each test, and
 * Input is attached to the loop only while the test runs. A derived fixture that overrides SetUp
 * has to call UiFixture::SetUp first.
 */
#pragma once
// A loop on a manual clock, a 1920 x 1080 screen and helpers to build UI trees.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"

namespace uitest {

using namespace engine;

class UiFixture : public testing::Test {
protected:
    void SetUp() override {
        Screen::Reset();
        Input::Reset();
        inputHook_ = Input::Attach(loop_);
    }
    void TearDown() override {
        // Detached while loop_ still exists; as a member it is destroyed only after TearDown.
        Input::Detach(loop_, inputHook_);
        Input::Reset();
        Screen::Reset();
    }
    // The default step is a thirtieth of a second, so 90 calls make 3 s.
    void Frame(float dt = 1.0f / 30.0f) { loop_.Step(dt); }

    // An overlay canvas scaled from `reference` (matching width or height by `match`).
    Canvas* MakeCanvas(Vector2 reference = {1920, 1080}, float match = 0.0f, std::string name = "Canvas") {
        SceneObject* o = SceneObject::Create(std::move(name));
        o->AddComponent<RectTransform>();
        auto* canvas = o->AddComponent<Canvas>();
        auto* scaler = o->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = reference;
        scaler->matchWidthOrHeight = match;
        // Refreshed at once, since tests read sizes before any frame has run.
        canvas->Refresh();
        return canvas;
    }
    // A rectangle under `parent` with the given anchors, pivot, position and size.
    static RectTransform* MakeRect(const std::string& name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax,
                                   Vector2 pivot, Vector2 pos, Vector2 size) {
        SceneObject* o = SceneObject::Create(name, parent);
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchorMin(anchorMin);
        rt->SetAnchorMax(anchorMax);
        rt->SetPivot(pivot);
        // Added to the span between the anchors: with equal anchors it is the size itself, with
        // anchors 0 to 1 a value of 0 fills the parent.
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    // Anchors and pivot sit at the centre, so `pos` is the offset from the parent's centre.
    static RectTransform* MakeRect(const std::string& name, Transform* parent, Vector2 pos = {0, 0},
                                   Vector2 size = {100, 100}) {
        return MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    }

    Loop loop_{ManualClock{}};
    int inputHook_ = 0;
};

// Absolute tolerance for each component; EXPECT rather than ASSERT, so one call reports every
// component that is off.
inline void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
inline void ExpectNear(Vector2 a, Vector2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

}  // namespace uitest
