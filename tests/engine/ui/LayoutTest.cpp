/*
 * Builds small trees of rectangles under layout groups, fitters and layout elements, lets the
 * layout run and compares the resulting sizes and positions with sums worked out by hand. Most
 * tests call the rebuilder on the container right after setting it up, while one relies on the
 * layout being redone in an ordinary frame. Positions are taken from world corners and measured
 * from the container's top-left corner, so they do not depend on where the container's or the
 * child's pivot lies.
 */
#include <gtest/gtest.h>

#include <string>

#include "UiFixture.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace uitest {
namespace {

class Layouts : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        canvas_ = MakeCanvas();
    }
    // Top-left corner of a child relative to the container's top-left corner.
    static Vector2 TopLeftIn(RectTransform* child, RectTransform* parent) {
        // Corner 1 is the top-left one. The y axis points up, so a child lower down gets a
        // negative y. The result is in world units, which equal layout units only while the canvas
        // scale is 1.
        const Vector3 c = child->WorldCorners()[1];
        const Vector3 p = parent->WorldCorners()[1];
        return {c.x - p.x, c.y - p.y};
    }
    Canvas* canvas_ = nullptr;
};

TEST_F(Layouts, VerticalGroupStacksChildrenInsideThePadding) {
    auto* box = MakeRect("Column", canvas_->GetTransform(), {0, 0}, {300, 500});
    auto* group = box->Owner()->AddComponent<VerticalLayoutGroup>();
    group->padding = RectOffset(10, 10, 20, 20);
    group->spacing = 5;
    // Heights are neither set nor stretched by the group, so the children keep their 50 and 80.
    group->childControlHeight = false;
    group->childForceExpandHeight = false;
    group->childForceExpandWidth = true;
    auto* a = MakeRect("A", box, {0, 0}, {50, 50});
    auto* b = MakeRect("B", box, {0, 0}, {50, 80});
    LayoutRebuilder::ForceRebuildLayoutImmediate(box);
    ExpectNear(TopLeftIn(a, box), {10, -20});
    // Top padding, first child and spacing: 20 + 50 + 5 = 75 below the top edge.
    ExpectNear(TopLeftIn(b, box), {10, -75});
    // The column's 300 less 10 of padding on either side.
    EXPECT_FLOAT_EQ(a->rect().width, 280);  // width controlled and expanded
    EXPECT_FLOAT_EQ(b->rect().height, 80);  // height left as it was
    EXPECT_FLOAT_EQ(group->preferredHeight(), 20 + 50 + 5 + 80 + 20);
}

TEST_F(Layouts, HorizontalGroupSizesTextsAndCentresThem) {
    auto* row = MakeRect("Row", canvas_->GetTransform(), {0, 0}, {400, 100});
    auto* group = row->Owner()->AddComponent<HorizontalLayoutGroup>();
    group->spacing = 10;
    // With expansion off in both directions the texts keep their preferred sizes, and the space
    // left over goes to the alignment.
    group->childForceExpandWidth = false;
    group->childForceExpandHeight = false;
    group->childAlignment = TextAnchor::MiddleCenter;
    RectTransform* items[2];
    const char* texts[2] = {"学员", "abcd"};
    for (int i = 0; i < 2; ++i) {
        items[i] = MakeRect("T" + std::to_string(i), row, {0, 0}, {10, 10});
        auto* t = items[i]->Owner()->AddComponent<Text>();
        t->fontSize = 30;
        t->text = texts[i];
    }
    LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    // Widths 60 and 60, 10 apart: 130 in all, centred in 400.
    EXPECT_FLOAT_EQ(items[0]->rect().width, 60);
    EXPECT_FLOAT_EQ(items[1]->rect().width, 60);
    // Left edge (400 - 130) / 2 = 135 and top (100 - 30) / 2 = 35 down. The second text starts at
    // 135 + 60 + 10 = 205.
    ExpectNear(TopLeftIn(items[0], row), {135, -35});
    ExpectNear(TopLeftIn(items[1], row), {205, -35});
}

TEST_F(Layouts, GridWithFixedColumnsAndAFitterSizingTheContent) {
    // Anchored and pivoted at the top-left, with width 410 for two cells and one gap. The height
    // starts at 0 and is left to the fitter.
    auto* content = MakeRect("Content", canvas_->GetTransform(), {0, 1}, {0, 1}, {0, 1}, {0, 0}, {410, 0});
    auto* grid = content->Owner()->AddComponent<GridLayoutGroup>();
    grid->cellSize = {200, 200};
    grid->spacing = {10, 10};
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 2;
    auto* fitter = content->Owner()->AddComponent<ContentSizeFitter>();
    fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    RectTransform* fifth = nullptr;
    for (int i = 0; i < 23; ++i) {
        auto* item = MakeRect("I" + std::to_string(i), content);
        if (i == 5) fifth = item;
    }
    LayoutRebuilder::ForceRebuildLayoutImmediate(content);
    // 23 items in 2 columns need 12 rows, the last one half full, with 11 gaps between them: 2510.
    EXPECT_FLOAT_EQ(content->rect().height, 12 * 200 + 11 * 10);
    // Index 5 falls in row 2, column 1, counted from zero: 210 to the right and 2 * 210 down.
    ExpectNear(TopLeftIn(fifth, content), {210, -420});
}

TEST_F(Layouts, LayoutElementOverridesAndIgnoresAndRebuildsEachFrame) {
    auto* row = MakeRect("Row", canvas_->GetTransform(), {0, 0}, {300, 50});
    auto* group = row->Owner()->AddComponent<HorizontalLayoutGroup>();
    // Keeps spare width from being shared among all children, so it goes only to the one with a
    // flexible width.
    group->childForceExpandWidth = false;
    auto* a = MakeRect("A", row);
    a->Owner()->AddComponent<LayoutElement>()->preferredWidthValue = 70;
    auto* skipped = MakeRect("Skipped", row, {123, 0}, {10, 10});
    // An ignored child takes no space in the row and is not moved, so its x stays 123.
    skipped->Owner()->AddComponent<LayoutElement>()->ignoreLayoutFlag = true;
    auto* b = MakeRect("B", row);
    b->Owner()->AddComponent<LayoutElement>()->flexibleWidthValue = 1;  // takes what is left
    Frame();
    EXPECT_FLOAT_EQ(a->rect().width, 70);
    // 300 - 70 is left for the flexible child.
    EXPECT_FLOAT_EQ(b->rect().width, 230);
    ExpectNear(TopLeftIn(b, row), {70, 0});
    EXPECT_FLOAT_EQ(skipped->anchoredPosition().x, 123);
    auto* c = MakeRect("C", row);
    c->Owner()->AddComponent<LayoutElement>()->preferredWidthValue = 30;
    // No rebuild is asked for: the added child is picked up by the frame. The flexible one shrinks
    // to 300 - 70 - 30 = 200, and the new one starts at 70 + 200 = 270.
    Frame();
    EXPECT_FLOAT_EQ(b->rect().width, 200);
    ExpectNear(TopLeftIn(c, row), {270, 0});
}

TEST_F(Layouts, TextFitterTakesThePreferredSize) {
    auto* rt = MakeRect("Label", canvas_->GetTransform(), {0, 0}, {10, 10});
    auto* t = rt->Owner()->AddComponent<Text>();
    t->fontSize = 24;
    t->text = "暂无练习记录";
    // Keeps the text on one line although the rectangle starts only 10 wide.
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    auto* fit = rt->Owner()->AddComponent<ContentSizeFitter>();
    fit->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
    // Six full-width characters at size 24 make 144, and a single line is 24 high.
    ExpectNear(rt->size(), {144, 24});
}

}  // namespace
}  // namespace uitest
