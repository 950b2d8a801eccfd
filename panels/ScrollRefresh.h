#pragma once
// A scroll view that arms a refresh when its list is pulled past either end
// by more than `_f` during a drag, and asks for it when the drag ends.
#include <functional>

#include "engine/ui/ScrollRect.h"

class ScrollRefresh : public engine::ScrollRect {
public:
    float _f = 100;
    // Show (true) or hide the loading hint.
    std::function<void(bool)> showLoading;
    // Refresh at the top (true) or at the bottom.
    std::function<void(bool)> doRefresh;

    bool IsRef() const { return _isRef; }
    bool IsDrag() const { return _isDrag; }
    bool IsTop() const { return _isTop; }
    float ScrollScreenHeight() const { return _scrollScreenHeight; }

    void Awake() override;
    void OnDestroy() override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void Fields(engine::FieldIo& io) override;

private:
    void OnValueChange(engine::Vector2 position);
    void ShowLoading(bool on) {
        if (showLoading) showLoading(on);
    }

    bool _isRef = false;
    bool _isDrag = false;
    bool _isTop = false;
    float _scrollScreenHeight = 0;
    int _listener = 0;
};
