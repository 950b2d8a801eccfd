/*
 * Drives three kinds of scroll view on a test canvas and reads back how far their content has
 * moved. A shared base builds the views and feeds them pointer events, running a frame after each
 * so the views can react; other tests place the content directly to hit a threshold exactly.
 * Content starts at offset zero, a positive y means scrolled down into the list and a negative y
 * means pulled below its top. The nested cases check which of two views a gesture moves, the
 * others when a pull calls its handler.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "WidgetFixture.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Image.h"
#include "panels/CustomDownGlideScrollRect.h"
#include "panels/CustomScrollRect.h"
#include "panels/ScrollRefresh.h"

namespace widgets {
namespace {

class ScrollVariants : public WidgetFixture {
protected:
    // A view whose fields are set before it wakes, as a template sets them.
    template <class T>
    T* MakeView(const std::string& name, Transform* parent, Vector2 pos, Vector2 size, Vector2 contentSize,
                bool horizontal, bool fitter = false) {
        RectTransform* rt = MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, pos, size, false);
        rt->Owner()->AddComponent<Image>();
        // Anchor and pivot are both the top-left corner, so the content starts at (0, 0) and its
        // anchored position reads directly as the scroll offset.
        RectTransform* content = MakeRect(name + "Content", rt, {0, 1}, {0, 1}, {0, 1}, {0, 0}, contentSize);
        content->Owner()->AddComponent<Image>();
        if (fitter) content->Owner()->AddComponent<ContentSizeFitter>();  // unconstrained: marks the list
        T* view = rt->Owner()->AddComponent<T>();
        view->content = content;
        view->horizontal = horizontal;
        view->vertical = !horizontal;
        // Activation comes last because the view may look at its content and direction when it
        // wakes. Under an inactive parent this alone does not wake it, which MakeDetachedOuter
        // makes use of.
        rt->Owner()->SetActive(true);
        return view;
    }
    static float ContentY(ScrollRect* v) { return v->content->anchoredPosition().y; }
    static float ContentX(ScrollRect* v) { return v->content->anchoredPosition().x; }
    void Press(Vector2 p) {
        events_->ProcessPointer(0, p, PointerPhase::Down);
        Frame();
    }
    // Advances the caller's point, so a later MoveBy or Release continues from where the last move
    // ended.
    void MoveBy(Vector2& p, Vector2 step, int times) {
        for (int i = 0; i < times; ++i) {
            p += step;
            events_->ProcessPointer(0, p, PointerPhase::Move);
            Frame();
        }
    }
    void Release(Vector2 p) {
        events_->ProcessPointer(0, p, PointerPhase::Up);
        Frame();
    }
};

// ---- CustomScrollRect ----

class NestedViews : public ScrollVariants {
protected:
    // The outer view has to exist first, since the inner one is placed inside its content. The
    // inner view covers the top 200 units of the outer one, so the point (0, 100) used by the
    // tests lies over both.
    void SetUp() override {
        ScrollVariants::SetUp();
        // A vertical outer view over a horizontal inner one in its upper half.
        outer_ = MakeView<CustomScrollRect>("Outer", CanvasRoot(), {-200, 200}, {400, 400}, {400, 1000}, false);
        // Pinned at the outer view's top-left corner (the content centre is 500 below it).
        inner_ = MakeView<CustomScrollRect>("Inner", outer_->content.Get(), {-200, 500}, {400, 200}, {1000, 200}, true);
        // Without bounds or inertia nothing springs back or glides on, so an offset equals the
        // pointer travel after the drag began.
        outer_->movementType = inner_->movementType = ScrollRect::MovementType::Unrestricted;
        outer_->inertia = inner_->inertia = false;
        Frame();
    }
    CustomScrollRect* outer_ = nullptr;
    CustomScrollRect* inner_ = nullptr;
};

TEST_F(NestedViews, TheInnerViewFindsItsParentAndItsDirection) {
    EXPECT_EQ(inner_->mParent.Get(), outer_);
    EXPECT_EQ(outer_->mParent.Get(), nullptr);
    EXPECT_EQ(inner_->direction(), CustomScrollRect::Direction::Horizontal);
    EXPECT_EQ(outer_->direction(), CustomScrollRect::Direction::Vertical);
}

// The direction is chosen once, when the drag begins. The first move of (2, 20) makes it vertical,
// so the later 120 units sideways do not reach the inner view.
TEST_F(NestedViews, AMostlyVerticalDragScrollsTheOuterViewForTheWholeGesture) {
    Vector2 p = At(0, 100);  // inside the inner view
    Press(p);
    MoveBy(p, {2, 20}, 3);    // begins mostly vertical
    MoveBy(p, {40, 0}, 3);    // then sideways
    Release(p);
    EXPECT_EQ(inner_->beginDragDirection(), CustomScrollRect::Direction::Vertical);
    EXPECT_FLOAT_EQ(ContentX(inner_), 0.0f);
    EXPECT_NEAR(ContentY(outer_), 40.0f, 0.01f);  // the two moves after the drag began
    // The outer view must be told of the end of the drag as well, or it would go on holding a
    // gesture that started in its child.
    EXPECT_FALSE(outer_->isDragging());
}

// The first of the three moves only starts the drag, leaving 2 x -20 = -40. The upward drift of 3
// per move is not passed to the outer view.
TEST_F(NestedViews, AMostlyHorizontalDragStaysWithTheInnerView) {
    Vector2 p = At(0, 100);
    Press(p);
    MoveBy(p, {-20, 3}, 3);
    Release(p);
    EXPECT_EQ(inner_->beginDragDirection(), CustomScrollRect::Direction::Horizontal);
    EXPECT_NEAR(ContentX(inner_), -40.0f, 0.01f);
    EXPECT_FLOAT_EQ(ContentY(outer_), 0.0f);
}

// The wheel turns over the inner view, which forwards it because its last drag was vertical. The
// drag at the start is therefore needed to set the direction. A delta of -10 moves the content by
// +10, at once and without a frame.
TEST_F(NestedViews, WheelScrollsFollowTheLastDragsDirection) {
    Vector2 p = At(0, 100);
    Press(p);
    MoveBy(p, {0, 20}, 2);
    Release(p);
    const float before = ContentY(outer_);
    events_->ProcessScroll(At(0, 100), {0, -10});
    EXPECT_NEAR(ContentY(outer_), before + 10, 0.01f);
    EXPECT_FLOAT_EQ(ContentX(inner_), 0.0f);
}

// ---- CustomDownGlideScrollRect ----

class DownGlide : public ScrollVariants {
protected:
    // No frame runs here, so a test can place the content before the outer list makes its first
    // report.
    void SetUp() override {
        ScrollVariants::SetUp();
        outer_ = MakeDetachedOuter();
        inner_ = MakeView<CustomDownGlideScrollRect>("Inner", outer_->content.Get(), {-200, 450}, {400, 300}, {400, 900}, false);
        inner_->movementType = ScrollRect::MovementType::Unrestricted;
        inner_->inertia = false;
    }
    CustomDownGlideScrollRect* MakeDetachedOuter() {
        SceneObject* holder = SceneObject::Create("Holder", CanvasRoot());
        // The holder keeps the outer list asleep while MakeView activates it, which leaves time to
        // set isParent and the callback. Switching the holder on afterwards wakes the list with
        // its fields complete.
        holder->SetActive(false);
        holder->AddComponent<RectTransform>();
        auto* o = MakeView<CustomDownGlideScrollRect>("Outer", holder->GetTransform(), {-200, 300}, {400, 600},
                                                      {400, 900}, false, true);
        o->isParent = true;
        o->movementType = ScrollRect::MovementType::Unrestricted;
        o->inertia = false;
        o->downGlideAction = [this](float y) { fired_.push_back(y); };
        holder->SetActive(true);
        return o;
    }
    CustomDownGlideScrollRect* outer_ = nullptr;
    CustomDownGlideScrollRect* inner_ = nullptr;
    std::vector<float> fired_;
};

// The action fires for an offset from 0 down to, but not including, minus a third of the content
// height: 900 / 3 = 300, so -300 is refused and -299 accepted. The offset of 50 must be set before
// the first frame, because a list at rest would already fire. Once fired, isHide stays set and -10
// brings no second call.
TEST_F(DownGlide, TheOuterListFiresOnceWithinAThirdOfItsHeight) {
    EXPECT_EQ(inner_->mParent.Get(), outer_);
    outer_->content->SetAnchoredPosition({0, 50});
    Frame();
    EXPECT_TRUE(fired_.empty());   // scrolled into the list: no pull
    outer_->content->SetAnchoredPosition({0, -300});
    Frame();
    EXPECT_TRUE(fired_.empty());   // a third of 900 exactly: not within
    outer_->content->SetAnchoredPosition({0, -299});
    Frame();
    ASSERT_EQ(fired_.size(), 1u);
    EXPECT_FLOAT_EQ(fired_[0], -299.0f);
    EXPECT_TRUE(outer_->isHide);
    outer_->content->SetAnchoredPosition({0, -10});
    Frame();
    EXPECT_EQ(fired_.size(), 1u);  // never again
}

TEST_F(DownGlide, TheListAtItsTopFiresToo) {
    Frame();  // first report at rest: y 0
    ASSERT_EQ(fired_.size(), 1u);
    EXPECT_FLOAT_EQ(fired_[0], 0.0f);
}

// The inner list at 50 gives up the drag from its beginning, so the outer list receives the start
// too. The first move begins the drag and the other two add 40 to its 100.
TEST_F(DownGlide, AnInnerListScrolledAwayFromItsTopHandsItsDragsToTheOuterList) {
    outer_->content->SetAnchoredPosition({0, 100});
    inner_->content->SetAnchoredPosition({0, 50});
    Frame();
    EXPECT_TRUE(inner_->IsCallParent());
    Vector2 p = At(0, 100);
    Press(p);
    MoveBy(p, {0, 20}, 3);
    Release(p);
    EXPECT_FLOAT_EQ(ContentY(inner_), 50.0f);
    EXPECT_NEAR(ContentY(outer_), 140.0f, 0.01f);
}

// The choice is made again during the drag. The second move takes the inner list to 20, off its
// top, so the next two go to the outer list. That one never received a begin and ignores them, and
// neither list moves any further.
TEST_F(DownGlide, AnInnerListAtItsTopScrollsItselfUntilItLeavesTheTop) {
    outer_->content->SetAnchoredPosition({0, 100});
    Frame();
    EXPECT_FALSE(inner_->IsCallParent());
    Vector2 p = At(0, 100);
    Press(p);
    MoveBy(p, {0, 20}, 2);  // the drag begins; the inner list moves off its top
    EXPECT_NEAR(ContentY(inner_), 20.0f, 0.01f);
    EXPECT_TRUE(inner_->IsCallParent());
    MoveBy(p, {0, 20}, 2);  // handed on: the outer list did not begin this drag
    Release(p);
    EXPECT_NEAR(ContentY(inner_), 20.0f, 0.01f);
    EXPECT_FLOAT_EQ(ContentY(outer_), 100.0f);
    EXPECT_FALSE(inner_->isDragging());  // released, not held
}

// ---- ScrollRefresh ----

struct PullCase {
    const char* name;
    float y;
    // The value tells which end was pulled, true for the top and false for the bottom.
    std::optional<bool> armedTop;  // none: not armed
};

class PullToRefresh : public ScrollVariants, public testing::WithParamInterface<PullCase> {
protected:
    // A view of 600 over content of 1800 reaches its end at y = 1200. Arming takes more than 100
    // units beyond that, or more than 100 above the top.
    void SetUp() override {
        ScrollVariants::SetUp();
        view_ = MakeView<ScrollRefresh>("List", CanvasRoot(), {-200, 300}, {400, 600}, {400, 1800}, false, true);
        view_->showLoading = [this](bool on) { loading_.push_back(on); };
        view_->doRefresh = [this](bool top) { refreshed_.push_back(top); };
        Frame();
    }
    // Calls the handler directly instead of moving a pointer, so the content offset comes from
    // PlaceAt alone.
    void BeginDrag() {
        PointerEventData e(events_);
        e.position = At(0, 0);
        view_->OnBeginDrag(e);
    }
    void EndDrag() {
        PointerEventData e(events_);
        e.position = At(0, 0);
        view_->OnEndDrag(e);
    }
    void PlaceAt(float y) {
        view_->content->SetAnchoredPosition({0, y});
        // The view notices the new offset during a frame, so arming can be checked only after one.
        Frame();
    }
    ScrollRefresh* view_ = nullptr;
    std::vector<bool> loading_;
    std::vector<bool> refreshed_;
};

TEST_P(PullToRefresh, ArmsPastEitherEndAndRefreshesOnRelease) {
    const PullCase& c = GetParam();
    EXPECT_FLOAT_EQ(view_->ScrollScreenHeight(), 600.0f);
    BeginDrag();
    PlaceAt(c.y);
    EXPECT_EQ(view_->IsRef(), c.armedTop.has_value());
    ASSERT_FALSE(loading_.empty());
    EXPECT_EQ(loading_.back(), c.armedTop.has_value());
    // Forgets the reports made while pulling, so the next check sees only what the release causes:
    // a single false that hides the loading sign.
    loading_.clear();
    EndDrag();
    EXPECT_EQ(loading_, std::vector<bool>{false});
    // Tests whether a value is present, not the value itself: pastTheBottom holds false and still
    // takes this branch, expecting one refresh with false.
    if (c.armedTop)
        EXPECT_EQ(refreshed_, std::vector<bool>{*c.armedTop});
    else
        EXPECT_TRUE(refreshed_.empty());
    EXPECT_FALSE(view_->IsRef());
    EXPECT_FALSE(view_->IsDrag());
}

// Both comparisons are strict. At 1300 the overshoot is 600 + 1300 - 1800 = 100 exactly and
// nothing arms, just as at -100 at the other end.
INSTANTIATE_TEST_SUITE_P(Thresholds, PullToRefresh, testing::Values(
    PullCase{"pastTheBottom", 1301, false},     // 600 + 1301 - 1800 = 101
    PullCase{"atTheBottomThreshold", 1300, std::nullopt},
    PullCase{"pastTheTop", -101, true},
    PullCase{"atTheTopThreshold", -100, std::nullopt},
    PullCase{"inTheMiddle", 500, std::nullopt}),
    [](const testing::TestParamInfo<PullCase>& i) { return std::string(i.param.name); });

// A TEST_F on a parameterised fixture has no parameter, so GetParam must not be called here.
TEST_F(PullToRefresh, ChangesWithoutADragNeitherArmNorDisarm) {
    PlaceAt(1301);  // springing back after a release
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(view_->IsRef());
    EXPECT_TRUE(loading_.empty());
    // From here on the same kind of change counts, because a drag is in progress: -150 is past the
    // top threshold and arms the view.
    BeginDrag();
    PlaceAt(-150);
    EXPECT_TRUE(view_->IsRef());
    EXPECT_TRUE(view_->IsTop());
    view_->showLoading = nullptr;  // unset handlers are skipped
    view_->doRefresh = nullptr;
    EndDrag();
    EXPECT_FALSE(view_->IsRef());
}

}  // namespace
}  // namespace widgets
