/*
 * Supplies the horizontal paging rules to ScrollSnapBase: where each page rests and how far one
 * drag step goes. Vertical views fall through to the base for both. The page count comes from
 * `pageCount`, not from the objects under the grid.
 */
#include "panels/PageControll.h"

#include "engine/core/FieldIo.h"
#include "engine/ui/GridLayoutGroup.h"
#include "foundation/FormatArg.h"
#include "foundation/RobotCommonHelper.h"

namespace {
constexpr const char* kTag = "PageControll";

std::string Number(float v) { return FormatArg(v).ToString(); }
}  // namespace

void PageControll::ComputePositions() {
    if (!Horizontal()) {
        ScrollSnapBase::ComputePositions();
        return;
    }
    _childrenPos.clear();
    for (int i = 0; i < _childCount; ++i) {
        // The content moves left to show later pages: with a width of 800, pages 0, 1 and 2 rest
        // at 0, -800 and -1600.
        const float x = -i * pageWidth;
        RobotCommonHelper::Trace(kTag, LogType::Log, "pageX: " + Number(x) + "PageTotalCount: " + std::to_string(_childCount));
        _childrenPos.push_back(x);
        RobotCommonHelper::Trace(kTag, LogType::Log, "childrenPos.Add: " + Number(x));
    }
}

float PageControll::DragStep() const {
    if (!Horizontal()) return ScrollSnapBase::DragStep();
    engine::GridLayoutGroup* g = _grid.Get();
    // Without a grid the step is the page width alone.
    return pageWidth + (g ? g->spacing.x : 0);
}

void PageControll::LogSetup(const std::string& message) const { RobotCommonHelper::Trace(kTag, LogType::Log, message); }

void PageControll::Fields(engine::FieldIo& io) {
    ScrollSnapBase::Fields(io);
    io("pageCount", pageCount);
    io("pageWidth", pageWidth);
    io("pageHeight", pageHeight);
}
