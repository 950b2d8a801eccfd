#pragma once
// Snaps a grid-laid-out scroll view to one of its children after a drag.
// ScrollSnapBase carries what CenterOnChild (one position per child) and
// PageControll (one position per page) share: the drag snap, the per-frame
// approach and the moves. The content's x sits at a child position in
// horizontal mode; in vertical mode its y sits at the negated position.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/math/Vector2.h"
#include "engine/ui/EventHandlers.h"

namespace engine {
class CanvasScaler;
class GridLayoutGroup;
class RectTransform;
class ScrollRect;
}  // namespace engine

class ScrollSnapBase : public engine::Component,
                       public engine::IBeginDragHandler,
                       public engine::IDragHandler,
                       public engine::IEndDragHandler {
public:
    float centerSpeed = 9;
    std::function<void(int)> onCenter;

    void Init();
    void SetChildCount(int count);
    void Reset();
    void SetDragForce(float force) { _skipDis = force; }
    void MoveNext();
    void MovePrev();
    void MoveToIndex(int index);

    bool IsInited() const { return _inited; }
    bool IsCentering() const { return _centering; }
    bool IsDragging() const { return _isDrag; }
    float TargetPos() const { return _targetPos; }
    int ChildCount() const { return _childCount; }
    const std::vector<float>& ChildrenPos() const { return _childrenPos; }

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;

    void Start() override;
    void Update() override;
    void Fields(engine::FieldIo& io) override;

protected:
    // The child count at set-up and on Reset.
    virtual int CountChildren() const = 0;
    virtual void OnChildCountSet(int /*count*/) {}
    // Fills _childrenPos for _childCount children.
    virtual void ComputePositions();
    // One child's distance along the axis, for the drag snap.
    virtual float DragStep() const;
    virtual void LogSetup(const std::string& message) const = 0;

    bool Horizontal() const;
    float CellAlongAxis() const;
    float SpacingAlongAxis() const;
    // The content's place along the axis, in child-position terms.
    float ContentPos() const;
    void SetContentPos(float pos);
    int NearestIndex(float pos) const;
    float FindClosestPos(float pos);
    void StartCentring(int index);

    engine::Handle<engine::ScrollRect> _scrollView;
    engine::Handle<engine::RectTransform> _container;
    engine::Handle<engine::GridLayoutGroup> _grid;
    engine::Handle<engine::CanvasScaler> _scaler;
    std::vector<float> _childrenPos;
    float _targetPos = 0;
    bool _centering = false;
    bool _isDrag = false;
    bool _inited = false;
    int _childCount = 0;
    float _skipDis = 0;
    float _beginDragPos = 0;
    float _endDragPos = 0;
    float _contentBeginPos = 0;
    float _contentStartPos = 0;
    float _viewWidth = 0;
    float _viewHeight = 0;
};

class CenterOnChild : public ScrollSnapBase {
protected:
    int CountChildren() const override;
    void LogSetup(const std::string& message) const override;
};
