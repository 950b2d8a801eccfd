/*
 * Lays children out in cells of one size, filling rows or columns from a chosen corner. The two
 * Calculate methods turn the child count into a wanted width and height, and SetCellsAlongAxis
 * then writes the rectangles. Width has to be settled before the vertical steps, because without a
 * fixed count the number of columns comes from the actual width. The children's own preferred
 * sizes play no part.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/FieldIo.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Rounds up, so a part-filled line counts as a whole one: 7 items by 3 gives (7 + 2) / 3 = 3. A
// divisor of zero or less returns the item count, as if each line held one.
int CeilDiv(int a, int b) { return b <= 0 ? a : (a + b - 1) / b; }
}  // namespace

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int count = static_cast<int>(rectChildren_.size());
    int minColumns = 0, preferredColumns = 0;
    if (constraint == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = constraintCount;
    } else if (constraint == Constraint::FixedRowCount) {
        minColumns = preferredColumns = CeilDiv(count, constraintCount);
    } else {
        minColumns = 1;
        // Aims at a roughly square grid: 10 children give a root of 3.16, so 4 columns are
        // preferred, while the minimum stays at one.
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    }
    const float ph = static_cast<float>(padding.horizontal());
    // Each column is counted with a gap after it, so the last gap is taken off again. Three
    // columns of 100 with spacing 10 and padding 20 need 20 + 330 - 10 = 340.
    SetLayoutInputForAxis(ph + (cellSize.x + spacing.x) * minColumns - spacing.x,
                          ph + (cellSize.x + spacing.x) * preferredColumns - spacing.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int count = static_cast<int>(rectChildren_.size());
    int minRows = 0;
    if (constraint == Constraint::FixedColumnCount) {
        minRows = CeilDiv(count, constraintCount);
    } else if (constraint == Constraint::FixedRowCount) {
        minRows = constraintCount;
    } else {
        RectTransform* rt = rectTransform();
        const float width = rt ? rt->rect().width : 0.0f;
        // Adding one spacing makes up for the last column having no gap after it, and 0.001 keeps
        // an exact fit from rounding down. A width of 320 without padding, with cells of 100 and
        // spacing 10, gives 330.001 / 110, so 3 columns. At least one column is kept however
        // narrow the group is.
        const int cellCountX = std::max(
            1, static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
        minRows = CeilDiv(count, cellCountX);
    }
    const float minSpace = static_cast<float>(padding.vertical()) + (cellSize.y + spacing.y) * minRows - spacing.y;
    SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const int count = static_cast<int>(rectChildren_.size());
    if (axis == 0) {
        // Sizes first; positions follow on the vertical pass.
        for (RectTransform* c : rectChildren_) {
            // Both anchors sit on one point so that sizeDelta is the cell size itself and does not
            // vary with the parent's size.
            c->SetAnchorMin({0, 1});
            c->SetAnchorMax({0, 1});
            c->SetSizeDelta(cellSize);
        }
        return;
    }
    // This pass places both x and y, since filling by rows or columns needs both counts at once.
    RectTransform* rt = rectTransform();
    if (!rt) return;
    const float width = rt->rect().width, height = rt->rect().height;
    int cellCountX = 1, cellCountY = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cellCountX = constraintCount;
        // The remainder adds a row: 7 children in 3 columns give 2 + 1 = 3 rows.
        if (count > cellCountX) cellCountY = count / cellCountX + (count % cellCountX > 0 ? 1 : 0);
    } else if (constraint == Constraint::FixedRowCount) {
        cellCountY = constraintCount;
        if (count > cellCountY) cellCountX = count / cellCountY + (count % cellCountY > 0 ? 1 : 0);
    } else {
        cellCountX = cellSize.x + spacing.x <= 0
                         ? INT_MAX
                         : std::max(1, static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) /
                                                                   (cellSize.x + spacing.x))));
        cellCountY = cellSize.y + spacing.y <= 0
                         ? INT_MAX
                         : std::max(1, static_cast<int>(std::floor((height - padding.vertical() + spacing.y + 0.001f) /
                                                                   (cellSize.y + spacing.y))));
    }
    // An odd corner value mirrors the columns and a value of 2 or 3 mirrors the rows, so 3 does
    // both.
    const int cornerX = static_cast<int>(startCorner) % 2;
    const int cornerY = static_cast<int>(startCorner) / 2;
    int cellsPerMainAxis, actualX, actualY;
    // std::clamp needs its upper bound to be no lower than 1, which an empty group would break.
    const int safeCount = std::max(1, count);
    if (startAxis == Axis::Horizontal) {
        cellsPerMainAxis = cellCountX;
        // Counts the columns really used, not those that would fit. Two children where five
        // columns fit give 2, so alignment moves the visible block and not an empty grid.
        actualX = std::clamp(cellCountX, 1, safeCount);
        actualY = std::clamp(cellCountY, 1, std::max(1, CeilDiv(count, cellsPerMainAxis)));
    } else {
        cellsPerMainAxis = cellCountY;
        actualY = std::clamp(cellCountY, 1, safeCount);
        actualX = std::clamp(cellCountX, 1, std::max(1, CeilDiv(count, cellsPerMainAxis)));
    }
    const Vector2 required{actualX * cellSize.x + (actualX - 1) * spacing.x,
                           actualY * cellSize.y + (actualY - 1) * spacing.y};
    const Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    for (int i = 0; i < count; ++i) {
        int posX, posY;
        if (startAxis == Axis::Horizontal) {
            // The remainder runs along the main axis and the quotient across it: with 3 per row,
            // child 4 lands in column 1 of row 1.
            posX = i % cellsPerMainAxis;
            posY = i / cellsPerMainAxis;
        } else {
            posX = i / cellsPerMainAxis;
            posY = i % cellsPerMainAxis;
        }
        // Mirrors within the used cells: with 3 columns in use, column 0 becomes 2.
        if (cornerX == 1) posX = actualX - 1 - posX;
        if (cornerY == 1) posY = actualY - 1 - posY;
        SetChildAlongAxis(rectChildren_[static_cast<std::size_t>(i)], 0, start.x + (cellSize.x + spacing.x) * posX,
                          cellSize.x);
        SetChildAlongAxis(rectChildren_[static_cast<std::size_t>(i)], 1, start.y + (cellSize.y + spacing.y) * posY,
                          cellSize.y);
    }
}

void GridLayoutGroup::Fields(FieldIo& io) {
    LayoutGroup::Fields(io);
    int corner = static_cast<int>(startCorner), ax = static_cast<int>(startAxis), con = static_cast<int>(constraint);
    io("startCorner", corner);
    io("startAxis", ax);
    io("cellSize", cellSize);
    io("spacing", spacing);
    io("constraint", con);
    io("constraintCount", constraintCount);
    // The enums travel through int locals and are copied back whether io reads or writes.
    startCorner = static_cast<Corner>(corner);
    startAxis = static_cast<Axis>(ax);
    constraint = static_cast<Constraint>(con);
    // The count is used as a divisor when placing cells, so a loaded zero or negative value is
    // raised to 1.
    if (constraintCount < 1) constraintCount = 1;
}

}  // namespace engine
