#pragma once
// A loop on a manual clock, a 1920 x 1080 overlay canvas at scale 1, an event
// system, and helpers to build rectangles and scroll views.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace widgets {

using namespace engine;

class WidgetFixture : public testing::Test {
protected:
    void SetUp() override {
        Log::SetStderr(false);
        Screen::Reset();
        Input::Reset();
        inputHook_ = Input::Attach(loop_);
        SceneObject* o = SceneObject::Create("Canvas");
        o->AddComponent<RectTransform>();
        canvas_ = o->AddComponent<Canvas>();
        auto* scaler = o->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {1920, 1080};
        canvas_->Refresh();
        events_ = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    }
    void TearDown() override {
        Input::Detach(loop_, inputHook_);
        Input::Reset();
        Screen::Reset();
        Log::SetStderr(true);
    }
    void Frame(float dt = 1.0f / 30.0f) { loop_.Step(dt); }
    Transform* CanvasRoot() const { return canvas_->GetTransform(); }

    static RectTransform* MakeRect(const std::string& name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax,
                                   Vector2 pivot, Vector2 pos, Vector2 size, bool active = true) {
        SceneObject* o = SceneObject::Create(name, parent);
        o->SetActive(active);
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchorMin(anchorMin);
        rt->SetAnchorMax(anchorMax);
        rt->SetPivot(pivot);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    // A view of `size` centred on the canvas with its pivot at its top-left
    // corner (so the content's local y is its scroll offset) and a content
    // pinned to its top edge.
    static RectTransform* MakeViewRect(const std::string& name, Transform* parent, Vector2 size, Vector2 contentSize,
                                       bool active = true) {
        RectTransform* view = MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {-size.x / 2, size.y / 2},
                                       size, active);
        MakeRect(name + "Content", view, {0, 1}, {0, 1}, {0, 1}, {0, 0}, contentSize);
        return view;
    }
    static RectTransform* ContentOf(RectTransform* view) {
        return dynamic_cast<RectTransform*>(view->GetChild(0));
    }
    // Screen point relative to the canvas centre.
    static Vector2 At(float x, float y) { return {960 + x, 540 + y}; }

    Loop loop_{ManualClock{}};
    int inputHook_ = 0;
    Canvas* canvas_ = nullptr;
    EventSystem* events_ = nullptr;
};

}  // namespace widgets
