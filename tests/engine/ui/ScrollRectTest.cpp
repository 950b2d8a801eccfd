#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"

namespace uitest {
namespace {

// A horizontal list inside a vertical one: a drag that starts mostly
// vertical goes to the enclosing view for the whole gesture.
class NestedScroll : public ScrollRect {
public:
    Handle<ScrollRect> outer;
    void OnBeginDrag(PointerEventData& e) override {
        handOver_ = outer.Get() && std::fabs(e.delta.x) <= std::fabs(e.delta.y);
        if (handOver_) ExecuteEvents::Execute(outer->Owner(), e, ExecuteEvents::beginDragHandler);
        else ScrollRect::OnBeginDrag(e);
    }
    void OnDrag(PointerEventData& e) override {
        if (handOver_) ExecuteEvents::Execute(outer->Owner(), e, ExecuteEvents::dragHandler);
        else ScrollRect::OnDrag(e);
    }
    void OnEndDrag(PointerEventData& e) override {
        if (handOver_) ExecuteEvents::Execute(outer->Owner(), e, ExecuteEvents::endDragHandler);
        else ScrollRect::OnEndDrag(e);
    }

private:
    bool handOver_ = false;
};

class ScrollViews : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        canvas_ = MakeCanvas();
        system_ = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        view_ = MakeView<ScrollRect>("View", canvas_->GetTransform(), {400, 400}, 1000);
    }
    // A 400 x 400 viewport with a content of `contentHeight` pinned to its top.
    template <class T>
    T* MakeView(const std::string& name, Transform* parent, Vector2 size, float contentHeight) {
        auto* rt = MakeRect(name, parent, {0, 0}, size);
        rt->Owner()->AddComponent<Image>();
        rt->Owner()->AddComponent<RectMask2D>();
        auto* content = MakeRect(name + "Content", rt, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, contentHeight});
        content->Owner()->AddComponent<Image>();
        auto* view = rt->Owner()->AddComponent<T>();
        view->content = content;
        view->horizontal = false;
        return view;
    }
    float ContentY() const { return view_->content->anchoredPosition().y; }
    // Screen point relative to the canvas centre.
    static Vector2 At(float x, float y) { return {960 + x, 540 + y}; }
    void DragFrames(Vector2 from, Vector2 step, int frames, bool release = true) {
        system_->ProcessPointer(0, from, PointerPhase::Down);
        Frame();
        Vector2 p = from;
        for (int i = 0; i < frames; ++i) {
            p += step;
            system_->ProcessPointer(0, p, PointerPhase::Move);
            Frame();
        }
        if (release) system_->ProcessPointer(0, p, PointerPhase::Up);
    }

    Canvas* canvas_ = nullptr;
    EventSystem* system_ = nullptr;
    ScrollRect* view_ = nullptr;
};

TEST_F(ScrollViews, ElasticContentPulledPastTheTopSpringsBack) {
    EXPECT_FLOAT_EQ(view_->verticalNormalizedPosition(), 1.0f);
    DragFrames(At(0, 0), {0, -20}, 5, false);  // pull the content down by 100
    // The first 20 only start the drag; past the edge the other 80 move the
    // content with rubber: (1 - 1 / (80 x 0.55 / 400 + 1)) x 400 = 39.64.
    EXPECT_NEAR(ContentY(), -39.64f, 0.05f);
    system_->ProcessPointer(0, At(0, -100), PointerPhase::Up);
    for (int i = 0; i < 45; ++i) Frame();
    EXPECT_NEAR(ContentY(), 0.0f, 0.5f);
    EXPECT_LE(ContentY(), 0.0f);  // springs back without passing the edge
    EXPECT_FLOAT_EQ(view_->velocity().y, 0.0f);
}

TEST_F(ScrollViews, ClampedContentStopsAtTheEdge) {
    view_->movementType = ScrollRect::MovementType::Clamped;
    DragFrames(At(0, 0), {0, -20}, 5);
    EXPECT_FLOAT_EQ(ContentY(), 0.0f);
    view_->SetVerticalNormalizedPosition(0.0f);  // bottom of the content at the bottom of the view
    EXPECT_NEAR(ContentY(), 600.0f, 0.01f);
    view_->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(ContentY(), 300.0f, 0.01f);
}

TEST_F(ScrollViews, InertiaDeceleratesAndStops) {
    view_->movementType = ScrollRect::MovementType::Unrestricted;
    view_->SetVelocity({0, 1000});
    const float start = ContentY();
    for (int i = 0; i < 90; ++i) Frame();  // 3 s: 1000 x 0.135^3 is still above 1
    EXPECT_GT(view_->velocity().y, 1.0f);
    for (int i = 0; i < 15; ++i) Frame();  // past 3.45 s it is below 1 and stops
    EXPECT_FLOAT_EQ(view_->velocity().y, 0.0f);
    const float travelled = ContentY() - start;
    EXPECT_GT(travelled, 450.0f);
    EXPECT_LT(travelled, 500.0f);  // 1000 / ln(1 / 0.135) at most
    const float rest = ContentY();
    Frame();
    EXPECT_FLOAT_EQ(ContentY(), rest);
}

TEST_F(ScrollViews, AFlickKeepsMovingAfterReleaseAndStopMovementEndsIt) {
    DragFrames(At(0, 0), {0, 30}, 4);  // upwards: content scrolls towards its end
    const float released = ContentY();
    EXPECT_NEAR(released, 90.0f, 0.01f);  // the move that starts the drag does not scroll
    EXPECT_GT(view_->velocity().y, 100.0f);
    Frame();
    EXPECT_GT(ContentY(), released);
    view_->StopMovement();
    const float stopped = ContentY();
    Frame();
    EXPECT_FLOAT_EQ(ContentY(), stopped);
}

TEST_F(ScrollViews, ValueChangesReachListenersAndTheScrollbar) {
    auto* barRt = MakeRect("Bar", canvas_->GetTransform(), {300, 0}, {20, 400});
    auto* handle = MakeRect("Handle", barRt, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* bar = barRt->Owner()->AddComponent<Scrollbar>();
    bar->direction = Scrollbar::Direction::BottomToTop;
    bar->handleRect = handle;
    view_->SetVerticalScrollbar(bar);
    Vector2 last{-1, -1};
    view_->onValueChanged.AddListener([&](Vector2 v) { last = v; });
    view_->SetVerticalNormalizedPosition(0.25f);
    Frame();
    EXPECT_NEAR(last.y, 0.25f, 1e-4f);
    EXPECT_NEAR(bar->value(), 0.25f, 1e-4f);
    EXPECT_NEAR(bar->size(), 0.4f, 1e-4f);
    bar->SetValue(1.0f);  // the bar drives the view
    EXPECT_NEAR(ContentY(), 0.0f, 0.01f);
}

TEST_F(ScrollViews, ASubclassHandsCrossDragsToTheEnclosingView) {
    view_->movementType = ScrollRect::MovementType::Unrestricted;
    view_->inertia = false;
    auto* inner = MakeView<NestedScroll>("Inner", view_->content.Get(), {300, 100}, 100);
    inner->horizontal = true;
    inner->vertical = false;
    inner->outer = view_;
    // The inner view sits in the middle of the outer content's top part.
    inner->rectTransform()->SetAnchorMin({0.5f, 1});
    inner->rectTransform()->SetAnchorMax({0.5f, 1});
    inner->rectTransform()->SetAnchoredPosition({0, -200});
    const Vector2 innerStart = inner->content->anchoredPosition();
    DragFrames(At(0, 0), {2, 30}, 3);  // mostly vertical
    EXPECT_NEAR(ContentY(), 60.0f, 0.01f);
    EXPECT_FLOAT_EQ(inner->content->anchoredPosition().x, innerStart.x);
}

}  // namespace
}  // namespace uitest
