/*
 * Checks a scrolling list that shows a long run of entries with a small set of reused items. Init
 * computes the content's length and fills a window of lines from the top; scrolling to another
 * line turns items that left the window into spares and gives them the entries that came in.
 * AddItem and DelItem shift the entries behind the shown items, and ClearUnUseItem drops the
 * spares. The fixture counts creations in created_ and records refills in filled_, which is how
 * the tests tell reuse from rebuilding. References and layout settings are set before Init.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "WidgetFixture.h"
#include "foundation/SceneObjectPanelExtend.h"
#include "panels/UiWarpContent.h"

namespace widgets {
namespace {

// One layout and the content length it must give; perLine means columns in a vertical list and
// rows in a horizontal one.
struct ListShape {
    const char* name;
    UiWarpContent::Arrangement arrangement;
    int count, perLine;
    float padLeft, padRight, padTop, padBottom;
    std::vector<ItemInfo> infos;  // non-empty: items differ
    // Extra space in front of the entry with that index.
    std::map<int, int> gaps;
    float expectedLength;  // content height (vertical) or width (horizontal)
};

// A 400 x 400 vertical list two items wide. Items of 200 with 10 between them make each line step
// 210, the number behind the scroll offsets in the tests.
class RecyclingList : public WidgetFixture {
protected:
    void SetUp() override {
        // The base must run first: it creates the canvas that CanvasRoot returns.
        WidgetFixture::SetUp();
        view_ = MakeViewRect("List", CanvasRoot(), {400, 400}, {400, 0});
        scroll_ = view_->Owner()->AddComponent<ScrollRect>();
        scroll_->content = ContentOf(view_);
        scroll_->horizontal = false;
        scroll_->inertia = false;
        // The prefab hangs on the canvas, not on the content, so LiveChildren doesn't count it.
        item_ = MakeRect("Item", CanvasRoot(), {0, 1}, {0, 1}, {0, 1}, {0, 0}, {200, 200})->Owner();
        list_ = view_->Owner()->AddComponent<UiWarpContent>();
        list_->scrollRect = scroll_;
        list_->content = ContentOf(view_);
        list_->goItemPrefab = item_;
        list_->maxPerLine = 2;
        list_->cellWidthSpace = 10;
        list_->cellHeightSpace = 10;
        // Counts new items; a refill of an existing item reaches onInitializeItem alone.
        list_->onItemInit = [this](SceneObject*) { ++created_; };
        list_->onInitializeItem = [this](SceneObject*, int index) { filled_.push_back(index); };
    }
    RectTransform* Content() const { return ContentOf(view_); }
    // A set hides two items that show the same entry, so the first test checks the list's size as
    // well.
    std::set<int> AliveIndices() const {
        std::set<int> out;
        for (auto& h : list_->GetListItem())
            if (auto* item = h.Get()) out.insert(item->Index());
        return out;
    }
    static std::set<int> Range(int from, int to) {
        std::set<int> out;
        for (int i = from; i < to; ++i) out.insert(i);
        return out;
    }
    // Scrolls the content and lets the view report the change.
    void ScrollTo(float y) {
        Content()->SetAnchoredPosition({0, y});
        Frame();
    }
    // Objects already marked for destruction are left out, so the count is right straight after
    // ClearUnUseItem, without a frame in between.
    int LiveChildren() const {
        int n = 0;
        for (SceneObject* c : Content()->Owner()->Children())
            if (c->IsAlive() && !c->IsDestroyPending()) ++n;
        return n;
    }

    RectTransform* view_ = nullptr;
    ScrollRect* scroll_ = nullptr;
    SceneObject* item_ = nullptr;
    UiWarpContent* list_ = nullptr;
    int created_ = 0;
    std::vector<int> filled_;
};

TEST_F(RecyclingList, SizesPlacesAndNamesTheItemsOfTheWindow) {
    list_->Init(23);
    EXPECT_FLOAT_EQ(Content()->sizeDelta().y, 2510.0f);  // 12 x 200 + 11 x 10
    EXPECT_EQ(list_->GetListItem().size(), 10u);           // 5 lines of 2
    EXPECT_EQ(AliveIndices(), Range(0, 10));
    SceneObject* five = list_->GetItemByIndex(5);
    ASSERT_NE(five, nullptr);
    const Vector3 p = five->GetTransform()->LocalPosition();
    EXPECT_FLOAT_EQ(p.x, 210.0f);
    EXPECT_FLOAT_EQ(p.y, -420.0f);
    EXPECT_EQ(list_->GetItemByIndex(7)->Name(), "07");
    // Entry 10 exists in the data but lies outside the window, so it has no item.
    EXPECT_EQ(list_->GetItemByIndex(10), nullptr);
    EXPECT_EQ(created_, 10);
}

TEST_F(RecyclingList, ScrollingOneLineRefillsTwoItemsWithoutCreatingAny) {
    list_->Init(23);
    Frame();
    std::vector<Handle<UiWarpContentItem>> firstLine;
    for (int i : {0, 1}) firstLine.emplace_back(list_->GetItemByIndex(i)->GetComponent<UiWarpContentItem>());
    filled_.clear();

    ScrollTo(215);  // line 1 begins at 210
    EXPECT_EQ(list_->CurScrollPerLineIndex(), 1);
    EXPECT_EQ(AliveIndices(), Range(2, 12));
    EXPECT_EQ(created_, 10);
    EXPECT_EQ(LiveChildren(), 10);
    std::sort(filled_.begin(), filled_.end());
    EXPECT_EQ(filled_, (std::vector<int>{10, 11}));
    std::set<int> reused;
    for (auto& h : firstLine) reused.insert(h->Index());
    EXPECT_EQ(reused, (std::set<int>{10, 11}));  // the same objects, re-filled
    EXPECT_EQ(list_->GetItemByIndex(12), nullptr);
    EXPECT_EQ(list_->GetItemByIndex(11)->Name(), "11");

    filled_.clear();
    ScrollTo(400);  // still line 1: nothing is re-filled
    EXPECT_TRUE(filled_.empty());
}

TEST_F(RecyclingList, TheEndsOfTheScrollDoNotRebuildTheWindow) {
    list_->Init(23);
    Frame();
    // The content is 2510 long in a 400 view, so 2110 is its limit. At normalised 0 or 1 the list
    // leaves its current line as it was, even though the offset moved.
    ScrollTo(2110);  // the bottom: normalised 0
    EXPECT_FLOAT_EQ(scroll_->verticalNormalizedPosition(), 0.0f);
    EXPECT_EQ(list_->CurScrollPerLineIndex(), 0);
    EXPECT_EQ(AliveIndices(), Range(0, 10));
    ScrollTo(1050);  // in between: line 5
    EXPECT_EQ(list_->CurScrollPerLineIndex(), 5);
    ScrollTo(0);  // the top: normalised 1
    EXPECT_EQ(list_->CurScrollPerLineIndex(), 5);
}

TEST_F(RecyclingList, AHorizontalListFillsColumnsAndFollowsTheXScroll) {
    scroll_->horizontal = true;
    scroll_->vertical = false;
    list_->arrangement = UiWarpContent::Arrangement::Horizontal;
    list_->viewCount = 3;
    list_->paddingLeft = 5;
    list_->paddingTop = 7;
    Content()->SetSizeDelta({0, 400});
    list_->Init(20);
    EXPECT_FLOAT_EQ(Content()->sizeDelta().x, 5 + 10 * 200 + 9 * 10);
    const Vector3 p = list_->GetItemByIndex(5)->GetTransform()->LocalPosition();
    EXPECT_FLOAT_EQ(p.x, 5 + 2 * 210.0f);  // column 2
    EXPECT_FLOAT_EQ(p.y, -210.0f - 7);     // second row
    EXPECT_EQ(AliveIndices(), Range(0, 6));
    Frame();
    Content()->SetAnchoredPosition({-640, 0});  // (640 - 5) / 210 -> column 3
    Frame();
    EXPECT_EQ(list_->CurScrollPerLineIndex(), 3);
    EXPECT_EQ(AliveIndices(), Range(6, 12));
    EXPECT_EQ(created_, 6);
}

TEST_F(RecyclingList, ASpareIsNamedAndParkedAsIndexMinusTwenty) {
    list_->Init(23);
    Frame();
    Handle<UiWarpContentItem> zero(list_->GetItemByIndex(0)->GetComponent<UiWarpContentItem>());
    // 3 doesn't divide 20, so the place shows the rounding: toward zero, -20 gives quotient -6 and
    // remainder -2, while rounding down would give -7 and 1.
    list_->maxPerLine = 3;  // a spare's place uses remainders toward zero
    list_->RefreshForIndex(10);  // every item becomes a spare; lines 10.. have no entry 30+
    EXPECT_TRUE(list_->GetListItem().empty());
    EXPECT_EQ(list_->SpareCount(), 10u);
    EXPECT_EQ(zero->Index(), -20);
    EXPECT_EQ(zero->Owner()->Name(), "0-20");
    const Vector3 p = zero->GetTransform()->LocalPosition();
    EXPECT_FLOAT_EQ(p.x, -420.0f);      // (200 + 10) x (-20 rem 3 = -2)
    EXPECT_FLOAT_EQ(p.y, 210.0f * 6);   // -(200 + 10) x (-20 div 3 = -6)
}

TEST_F(RecyclingList, DeletingWhileEveryEntryIsAliveDestroysTheItem) {
    list_->Init(6);
    Handle<SceneObject> two(list_->GetItemByIndex(2));
    Handle<SceneObject> three(list_->GetItemByIndex(3));
    // All six entries have items, so no entry is waiting for the freed one and it is destroyed.
    // Its handle reads null after the next frame.
    list_->DelItem(2);
    Frame();
    EXPECT_EQ(two.Get(), nullptr);
    EXPECT_EQ(list_->SpareCount(), 0u);
    EXPECT_EQ(AliveIndices(), Range(0, 5));
    EXPECT_EQ(list_->GetItemByIndex(2), three.Get());  // moved up one place
    EXPECT_EQ(three->Name(), "02");
    EXPECT_FLOAT_EQ(Content()->sizeDelta().y, 620.0f);  // 3 lines
}

TEST_F(RecyclingList, DeletingWithEntriesOutOfViewKeepsTheItemAsASpare) {
    list_->Init(23);
    Handle<SceneObject> four(list_->GetItemByIndex(4));
    // Items 5 to 9 move up to 4 to 8, which leaves place 9 open for the old entry 10; the item
    // freed by the deletion fills it, so nothing is created.
    list_->DelItem(4);
    Frame();
    ASSERT_NE(four.Get(), nullptr);
    EXPECT_EQ(AliveIndices(), Range(0, 10));
    EXPECT_EQ(list_->GetItemByIndex(9), four.Get());  // the spare shows the entry that moved into view
    EXPECT_EQ(list_->SpareCount(), 0u);
    EXPECT_EQ(created_, 10);
    EXPECT_EQ(list_->DataCount(), 22);
}

TEST_F(RecyclingList, InsertingAboveTheWindowRefillsInPlace) {
    list_->Init(23);
    Frame();
    ScrollTo(430);  // line 2: entries 4..13, the last entry (22) is out of view
    ASSERT_EQ(AliveIndices(), Range(4, 14));
    filled_.clear();
    // The new entry lies above the window, so the visible indices stay the same while the entries
    // behind them shift by one; hence ten refills. 24 entries still make 12 lines of two.
    list_->AddItem(1);
    EXPECT_EQ(list_->DataCount(), 24);
    EXPECT_EQ(AliveIndices(), Range(4, 14));
    EXPECT_EQ(filled_.size(), 10u);  // every visible item re-filled
    EXPECT_EQ(created_, 10);
    EXPECT_FLOAT_EQ(Content()->sizeDelta().y, 2510.0f);  // still 12 lines
}

TEST_F(RecyclingList, InsertingWithTheLastEntryInViewShiftsAndShowsTheNewEntry) {
    list_->Init(7);
    Handle<SceneObject> three(list_->GetItemByIndex(3));
    // All seven entries are shown. Items 3 to 6 move to 4 to 7 and one new item is created for
    // entry 3, which brings the total to eight.
    list_->AddItem(3);
    EXPECT_EQ(list_->DataCount(), 8);
    EXPECT_EQ(AliveIndices(), Range(0, 8));
    EXPECT_EQ(list_->GetItemByIndex(4), three.Get());
    ASSERT_NE(list_->GetItemByIndex(3), nullptr);
    EXPECT_EQ(created_, 8);
    list_->AddItem(-1);
    list_->AddItem(9);  // beyond the end: ignored
    // With eight entries the last valid index is 7, so this is ignored too.
    list_->DelItem(8);
    EXPECT_EQ(list_->DataCount(), 8);
}

TEST_F(RecyclingList, ClearUnUseItemDestroysSparesAndItemsBeyondTheViewCount) {
    list_->Init(23);
    Frame();
    ScrollTo(215);
    list_->RefreshForIndex(11);  // lines 11..: only entries 22
    EXPECT_EQ(list_->GetListItem().size(), 1u);
    EXPECT_EQ(list_->SpareCount(), 9u);
    list_->ClearUnUseItem();
    EXPECT_EQ(list_->SpareCount(), 0u);
    EXPECT_EQ(LiveChildren(), 1);
}

TEST_F(RecyclingList, TheRemovalVetoKeepsSparesAlive) {
    list_->Init(23);
    list_->RefreshForIndex(11);
    ASSERT_EQ(list_->SpareCount(), 9u);
    // Returning false stops the destruction of the object. The hook is static and outlives the
    // test, so it is cleared before the checks that follow.
    qorvi::Util::SceneObjectPanelExtend::OnRevemoFromParentHandle = [](SceneObject*) { return false; };
    list_->ClearUnUseItem();
    qorvi::Util::SceneObjectPanelExtend::OnRevemoFromParentHandle = nullptr;
    EXPECT_EQ(list_->SpareCount(), 0u);  // forgotten all the same
    EXPECT_EQ(LiveChildren(), 10);
}

TEST_F(RecyclingList, RefreshScrollsBackToTheTop) {
    list_->Init(23);
    Frame();
    ScrollTo(1050);
    ASSERT_EQ(AliveIndices(), Range(10, 20));
    list_->Refresh();
    EXPECT_FLOAT_EQ(Content()->anchoredPosition().y, 0.0f);
    EXPECT_EQ(AliveIndices(), Range(0, 10));
    EXPECT_EQ(created_, 10);
}

TEST_F(RecyclingList, MissingReferencesOrAnEmptyLineAreRefused) {
    LogCapture log;
    list_->goItemPrefab = {};
    list_->Init(5);
    EXPECT_TRUE(list_->GetListItem().empty());
    EXPECT_TRUE(log.Contains("goItemPrefab"));
    list_->goItemPrefab = item_;
    list_->maxPerLine = 0;
    // Clears the first refusal's message so that the next check sees the second alone.
    log.Clear();
    list_->Init(5);
    EXPECT_TRUE(list_->GetListItem().empty());
    EXPECT_TRUE(log.Contains("maxPerLine"));
    EXPECT_EQ(created_, 0);
    list_->AddItem(0);  // still not set up: nothing happens
    EXPECT_EQ(list_->DataCount(), 0);
}

TEST_F(RecyclingList, GapsMoveLaterEntriesAndTheCurrentLine) {
    list_->maxPerLine = 1;
    // A gap opens before its entry and pushes down all that follow, so entry 1 keeps its -210
    // while entry 4 carries both gaps, 50 + 30.
    list_->AddCotentHeight({{2, 50}, {4, 30}});
    list_->Init(10);
    EXPECT_FLOAT_EQ(Content()->sizeDelta().y, 10 * 200 + 9 * 10 + 80);
    EXPECT_FLOAT_EQ(list_->GetItemByIndex(1)->GetTransform()->LocalPosition().y, -210.0f);
    EXPECT_FLOAT_EQ(list_->GetItemByIndex(2)->GetTransform()->LocalPosition().y, -470.0f);  // 420 + 50
    EXPECT_FLOAT_EQ(list_->GetItemByIndex(4)->GetTransform()->LocalPosition().y, -920.0f);  // 840 + 80
    Frame();
    ScrollTo(690);  // g = 3, gaps up to 3: 50, (690 - 50) / 210 -> line 3
    EXPECT_EQ(list_->CurScrollPerLineIndex(), 3);
}

TEST_F(RecyclingList, DifferingItemsTakeTheirHeights) {
    list_->maxPerLine = 1;
    list_->differItem = true;
    // In a vertical list the second number, the height, sets the length of the line; the width of
    // 400 is not used and the item stays 200 wide.
    list_->SetInfoList({{400, 100}, {400, 300}, {400, 50}, {400, 120}});
    list_->Init(4);
    EXPECT_FLOAT_EQ(Content()->sizeDelta().y, 100 + 300 + 50 + 120 + 3 * 10);
    auto* third = dynamic_cast<RectTransform*>(list_->GetItemByIndex(2)->GetTransform());
    EXPECT_FLOAT_EQ(third->sizeDelta().y, 50.0f);
    EXPECT_FLOAT_EQ(third->sizeDelta().x, 200.0f);
    EXPECT_FLOAT_EQ(third->LocalPosition().y, -420.0f);  // 10 + 100 + 10 + 300
}

TEST_F(RecyclingList, CentringSplitsTheSpareWidthIntoWholePaddings) {
    list_->isCenter = true;
    list_->cellWidth = 95;
    list_->Init(4);
    // (400 - 2 x 95 - 10) = 200 -> 100 each side
    EXPECT_FLOAT_EQ(list_->paddingLeft, 100.0f);
    EXPECT_FLOAT_EQ(list_->paddingRight, 100.0f);
    EXPECT_FLOAT_EQ(list_->GetItemByIndex(1)->GetTransform()->LocalPosition().x, 205.0f);
}

class ContentLength : public RecyclingList, public testing::WithParamInterface<ListShape> {};

TEST_P(ContentLength, FollowsTheEntriesPaddingsAndGaps) {
    const ListShape& s = GetParam();
    list_->arrangement = s.arrangement;
    list_->maxPerLine = s.perLine;
    list_->paddingLeft = s.padLeft;
    list_->paddingRight = s.padRight;
    list_->paddingTop = s.padTop;
    list_->paddingBottom = s.padBottom;
    if (!s.infos.empty()) {
        list_->differItem = true;
        list_->SetInfoList(s.infos);
    }
    if (!s.gaps.empty()) list_->AddCotentHeight(s.gaps);
    // Odd starting values show that the list changes the scrolling axis and leaves the other
    // alone.
    Content()->SetSizeDelta({123, 456});
    if (s.count == 0) {  // an empty list is reached by deleting its last entry
        list_->Init(1);
        list_->DelItem(0);
    } else {
        list_->Init(s.count);
    }
    const Vector2 size = Content()->sizeDelta();
    if (s.arrangement == UiWarpContent::Arrangement::Vertical) {
        EXPECT_FLOAT_EQ(size.y, s.expectedLength);
        EXPECT_FLOAT_EQ(size.x, 123.0f);
    } else {
        EXPECT_FLOAT_EQ(size.x, s.expectedLength);
        EXPECT_FLOAT_EQ(size.y, 456.0f);
    }
}

const auto V = UiWarpContent::Arrangement::Vertical;
const auto H = UiWarpContent::Arrangement::Horizontal;

// The length is both paddings, the lines, a spacing between neighbouring lines, and the gaps. For
// "differing" that is 3 + 20 + 10 + 30 + 4 = 67; "horizontal" puts 5 entries in 3 columns, so 6 +
// 600 + 20 + 8 = 634. With no entries there is no spacing to count, so "emptyWithGaps" is 15 + 25
// + 30 = 70.
INSTANTIATE_TEST_SUITE_P(Shapes, ContentLength, testing::Values(
    ListShape{"grid23", V, 23, 2, 0, 0, 0, 0, {}, {}, 2510},
    ListShape{"oneEntry", V, 1, 2, 0, 0, 5, 7, {}, {}, 212},
    ListShape{"emptyIsPaddingsOnly", V, 0, 2, 0, 0, 15, 25, {}, {}, 40},
    ListShape{"emptyWithGaps", V, 0, 1, 0, 0, 15, 25, {}, {{0, 30}}, 70},
    ListShape{"exactLines", V, 4, 2, 0, 0, 0, 0, {}, {}, 410},
    ListShape{"differing", V, 2, 1, 0, 0, 3, 4, {{10, 20}, {10, 30}}, {}, 67},
    ListShape{"horizontal", H, 5, 2, 6, 8, 0, 0, {}, {}, 634},
    ListShape{"horizontalEmpty", H, 0, 2, 6, 8, 0, 0, {}, {}, 14},
    ListShape{"horizontalDiffering", H, 3, 1, 1, 2, 0, 0, {{40, 1}, {50, 1}, {60, 1}}, {}, 173}),
    [](const testing::TestParamInfo<ListShape>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace widgets
