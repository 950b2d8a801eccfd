#pragma once
// Snaps a grid-laid-out scroll view to whole pages after a drag: `pageCount`
// pages of `pageWidth` (horizontal) or of the grid's cell (vertical).
#include "panels/CenterOnChild.h"

class PageControll : public ScrollSnapBase {
public:
    int pageCount = 0;
    float pageWidth = 0;
    float pageHeight = 0;

    void Fields(engine::FieldIo& io) override;

protected:
    int CountChildren() const override { return pageCount; }
    void OnChildCountSet(int count) override { pageCount = count; }
    void ComputePositions() override;
    float DragStep() const override;
    void LogSetup(const std::string& message) const override;
};
