/*
 * Checks how CenterOnChild and PageControll turn a child count into stop positions and then bring
 * a scroll view's content to one of them. Make builds the view, grid and cells and adds the snap
 * last; SetChildCount computes the stops, and a move or the end of a drag picks the target. Frames
 * on the manual clock then carry the content there, and Settle runs them until centring ends. A
 * stop is a content offset, so later children have more negative values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "WidgetFixture.h"
#include "engine/ui/GridLayoutGroup.h"
#include "panels/CenterOnChild.h"
#include "panels/PageControll.h"

namespace widgets {
namespace {

class Snap : public WidgetFixture {
protected:
    // A 400 x 400 view over `children` cells of 100 x 100, 10 apart.
    template <class T>
    T* Make(int children, bool horizontal = true) {
        view_ = MakeViewRect("Pages", CanvasRoot(), {400, 400}, {children * 110.0f, children * 110.0f});
        scroll_ = view_->Owner()->AddComponent<ScrollRect>();
        scroll_->content = ContentOf(view_);
        scroll_->horizontal = horizontal;
        scroll_->vertical = !horizontal;
        // Four cells give a content 440 wide in a 400 view, yet child 3 is centred at -380, far
        // beyond the 40 units of ordinary scroll range, so the view must not hold the content
        // back.
        scroll_->movementType = ScrollRect::MovementType::Unrestricted;
        auto* grid = ContentOf(view_)->Owner()->AddComponent<GridLayoutGroup>();
        grid->cellSize = {100, 100};
        grid->spacing = {10, 10};
        for (int i = 0; i < children; ++i) MakeRect("c" + std::to_string(i), ContentOf(view_), {0, 1}, {0, 1}, {0, 1}, {}, {100, 100});
        T* snap = view_->Owner()->AddComponent<T>();
        // Moves report here as soon as they are asked for, before the content arrives, so a test
        // can check the choice ahead of Settle.
        snap->onCenter = [this](int i) { centred_.push_back(i); };
        return snap;
    }
    RectTransform* Content() const { return ContentOf(view_); }
    float X() const { return Content()->anchoredPosition().x; }
    float Y() const { return Content()->anchoredPosition().y; }
    void Drag(ScrollSnapBase* snap, Vector2 from, Vector2 to) {
        PointerEventData e(events_);
        e.position = from;
        snap->OnBeginDrag(e);
        e.position = to;
        snap->OnDrag(e);
        snap->OnEndDrag(e);
    }
    // The cap of 60 frames, 2 seconds at the default step, turns a snap that never finishes into a
    // failed check instead of an endless loop.
    void Settle(ScrollSnapBase* snap) {
        for (int i = 0; i < 60 && snap->IsCentering(); ++i) Frame();
    }

    RectTransform* view_ = nullptr;
    ScrollRect* scroll_ = nullptr;
    std::vector<int> centred_;
};

TEST_F(Snap, ChildPositionsAreHalfACellThenOneStepApart) {
    auto* snap = Make<CenterOnChild>(4);
    Frame();  // set up at start
    ASSERT_TRUE(snap->IsInited());
    snap->SetChildCount(4);
    // Stop i is -(50 + 110 x i), where 110 is the cell plus its spacing. Four children give five
    // stops, one more than the count.
    EXPECT_EQ(snap->ChildrenPos(), (std::vector<float>{-50, -160, -270, -380, -490}));
    EXPECT_FALSE(Content()->Owner()->GetComponent<GridLayoutGroup>()->Enabled());
}

TEST_F(Snap, PagesArePageWidthsApartAndLogged) {
    LogCapture log;
    auto* pages = Make<PageControll>(3);
    pages->pageWidth = 500;
    pages->SetChildCount(3);
    // Unlike with CenterOnChild, the first stop is 0 and there is no extra one: three pages, three
    // values.
    EXPECT_EQ(pages->ChildrenPos(), (std::vector<float>{0, -500, -1000}));
    EXPECT_EQ(pages->pageCount, 3);
    EXPECT_TRUE(log.Contains("pageX: -500PageTotalCount: 3"));
    EXPECT_TRUE(log.Contains("childrenPos.Add: -1000"));
}

TEST_F(Snap, NextFromTheLastChildWrapsToTheFirstAndPrevFromTheFirstToTheLast) {
    auto* snap = Make<CenterOnChild>(4);
    snap->SetChildCount(4);
    Content()->SetAnchoredPosition({-385, 0});  // nearest: child 3
    snap->MoveNext();
    // Wrapping goes by the child count: the fifth stop, at -490, is not chosen after child 3.
    EXPECT_EQ(centred_, (std::vector<int>{0}));
    EXPECT_FLOAT_EQ(snap->TargetPos(), -50.0f);
    Settle(snap);
    EXPECT_FALSE(snap->IsCentering());
    EXPECT_FLOAT_EQ(X(), -50.0f);
    snap->MovePrev();
    EXPECT_EQ(centred_.back(), 3);
    Settle(snap);
    EXPECT_FLOAT_EQ(X(), -380.0f);
}

struct DragCase {
    const char* name;
    float skip;        // _skipDis
    float pointerDx;   // pointer travel along the axis
    float contentEnd;  // content x when the drag ends
    float target;
};

class SnapDrag : public Snap, public testing::WithParamInterface<DragCase> {};

TEST_P(SnapDrag, ShortDragsPassTheThresholdOrSnapBack) {
    const DragCase& c = GetParam();
    auto* snap = Make<CenterOnChild>(4);
    snap->SetChildCount(4);
    snap->SetDragForce(c.skip);
    Content()->SetAnchoredPosition({-160, 0});  // child 1
    PointerEventData e(events_);
    e.position = At(0, 0);
    snap->OnBeginDrag(e);
    EXPECT_TRUE(snap->IsDragging());
    // The content is placed by hand, so its position and the pointer's travel can be set
    // independently.
    Content()->SetAnchoredPosition({c.contentEnd, 0});
    e.position = At(c.pointerDx, 0);
    snap->OnEndDrag(e);
    EXPECT_FALSE(snap->IsDragging());
    EXPECT_TRUE(snap->IsCentering());
    EXPECT_FLOAT_EQ(snap->TargetPos(), c.target);
    Settle(snap);
    EXPECT_FLOAT_EQ(X(), c.target);
}

// A travel of 30 beats a threshold of 20 and moves one child: right to child 0, left to child 2.
// Under a threshold of 50 it returns to -160. With threshold 0, or a travel of 200, the stop
// nearest the content wins: -130 is 30 from -160 but 80 from -50, and -300 goes to -270 although
// the pointer went right.
INSTANTIATE_TEST_SUITE_P(Cases, SnapDrag, testing::Values(
    DragCase{"pastTheThresholdRight", 20, 30, -130, -50},
    DragCase{"shortOfTheThresholdRight", 50, 30, -130, -160},
    DragCase{"pastTheThresholdLeft", 20, -30, -190, -270},
    DragCase{"shortOfTheThresholdLeft", 50, -30, -190, -160},
    DragCase{"offFollowsTheContent", 0, 30, -130, -160},
    DragCase{"aLongDragFollowsTheContent", 20, 200, -300, -270}),
    [](const testing::TestParamInfo<DragCase>& i) { return std::string(i.param.name); });

TEST_F(Snap, VerticalModeHoldsTheContentAtTheNegatedPosition) {
    auto* snap = Make<CenterOnChild>(4, false);
    snap->SetChildCount(4);
    // The stops stay negative as in horizontal mode, while the content's y is positive: the stop
    // -270 is reached at y = 270.
    EXPECT_EQ(snap->ChildrenPos(), (std::vector<float>{-50, -160, -270, -380, -490}));
    snap->SetDragForce(20);
    Content()->SetAnchoredPosition({0, 160});  // child 1
    Drag(snap, At(0, 0), At(0, 30));           // pointer up by 30: one child on
    EXPECT_FLOAT_EQ(snap->TargetPos(), -270.0f);
    Settle(snap);
    EXPECT_FLOAT_EQ(Y(), 270.0f);
    snap->MoveNext();
    Settle(snap);
    EXPECT_FLOAT_EQ(Y(), 380.0f);
}

TEST_F(Snap, MoveToAFarIndexJumpsCloseThenApproachesAtTheSetSpeed) {
    auto* snap = Make<CenterOnChild>(20);
    snap->SetChildCount(20);
    snap->MoveToIndex(21);  // beyond the 21 positions: ignored
    EXPECT_FALSE(snap->IsCentering());
    snap->MoveToIndex(19);  // -50 - 19 x 110 = -2140
    EXPECT_EQ(centred_, (std::vector<int>{19}));
    EXPECT_FLOAT_EQ(X(), -340.0f);  // 1800 short of the target
    Frame();
    // That is 576 units in one frame, which leaves x at -916.
    EXPECT_NEAR(X(), -340.0f - 9 * 1920 / 30.0f, 0.01f);  // centerSpeed x reference width x frame time
    Settle(snap);
    EXPECT_FLOAT_EQ(X(), -2140.0f);
    snap->MoveToIndex(18);  // near: no jump
    EXPECT_FLOAT_EQ(X(), -2140.0f);
}

TEST_F(Snap, MovesAreIgnoredWhileDragging) {
    auto* snap = Make<CenterOnChild>(4);
    snap->SetChildCount(4);
    PointerEventData e(events_);
    e.position = At(0, 0);
    snap->OnBeginDrag(e);
    snap->MoveNext();
    snap->MovePrev();
    snap->MoveToIndex(2);
    EXPECT_FALSE(snap->IsCentering());
    EXPECT_TRUE(centred_.empty());
}

TEST_F(Snap, AMissingGridLeavesTheSnapUninitialised) {
    LogCapture log;
    view_ = MakeViewRect("Bare", CanvasRoot(), {400, 400}, {400, 400});
    auto* view = view_->Owner()->AddComponent<ScrollRect>();
    view->content = ContentOf(view_);
    auto* centre = view_->Owner()->AddComponent<CenterOnChild>();
    auto* pages = view_->Owner()->AddComponent<PageControll>();
    Frame();
    EXPECT_FALSE(centre->IsInited());
    EXPECT_FALSE(pages->IsInited());
    bool errorFromCentre = false, infoFromPages = false;
    // Both components write to one log, so lines are told apart by the name in the text: the same
    // missing grid is an error for one and plain information for the other.
    for (const auto& line : log.Lines()) {
        if (line.text.find("CenterOnChild") != std::string::npos && line.level == LogLevel::Error) errorFromCentre = true;
        if (line.text.find("PageControll") != std::string::npos && line.level == LogLevel::Info) infoFromPages = true;
    }
    EXPECT_TRUE(errorFromCentre);
    EXPECT_TRUE(infoFromPages);
    centre->SetChildCount(3);  // still nothing to do
    EXPECT_TRUE(centre->ChildrenPos().empty());
}

}  // namespace
}  // namespace widgets
