/*
 * Snaps a scroll view's content so that a child comes to rest at the centre. Init looks up the
 * scroll view, content and grid; SetChildCount or Reset then computes one resting position per
 * child, and until that happens no index can be centred. Ending a drag, or calling MoveNext,
 * MovePrev or MoveToIndex, reports the index through onCenter and sets _targetPos and _centering;
 * Update then moves the content there over the following frames. Positions fall as the index rises
 * on both axes, so vertical code negates y when converting.
 */
#include "panels/CenterOnChild.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Screen.h"
#include "engine/core/FieldIo.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "foundation/RobotCommonHelper.h"

using engine::Vector2;

namespace {
// A content further than this from its target jumps closer first.
constexpr float kMaxApproach = 1800.0f;
}  // namespace

void ScrollSnapBase::Start() {
    if (!_inited) Init();
}

// A missing part is logged and leaves _inited false, so a later SetChildCount tries again.
void ScrollSnapBase::Init() {
    engine::ScrollRect* view = GetComponent<engine::ScrollRect>();
    if (!view) {
        LogSetup(Name() + " 缺少 ScrollRect");
        return;
    }
    _scrollView = view;
    _container = view->content;
    engine::RectTransform* container = _container.Get();
    if (!container) {
        LogSetup(Name() + " 的 ScrollRect 没有 content");
        return;
    }
    // Must follow the _container assignment, because CenterOnChild counts the children of that
    // object.
    _childCount = CountChildren();
    if (engine::RectTransform* v = view->viewRect()) {
        _viewWidth = v->rect().width;
        _viewHeight = v->rect().height;
    }
    _grid = container->Owner()->GetComponent<engine::GridLayoutGroup>();
    _scaler = engine::FindObjectOfType<engine::CanvasScaler>();
    if (!_grid.Get()) {
        LogSetup(Name() + " 的 content 上没有 GridLayoutGroup");
        return;
    }
    _inited = true;
}

void ScrollSnapBase::SetChildCount(int count) {
    if (!_inited) Init();
    // Init may just have failed, and the lines below use the grid and container unchecked.
    if (!_inited) return;
    // Turning the grid off stops it from arranging the children; its cell size and spacing are
    // still read for the positions.
    _grid->SetEnabled(false);
    _childCount = count;
    OnChildCountSet(count);
    _contentStartPos = _container->anchoredPosition().x;
    ComputePositions();
}

// Goes back to the real number of children, replacing any count given to SetChildCount.
void ScrollSnapBase::Reset() {
    if (!_inited) return;
    _childCount = CountChildren();
    ComputePositions();
}

bool ScrollSnapBase::Horizontal() const {
    engine::ScrollRect* view = _scrollView.Get();
    return !view || view->horizontal;
}

float ScrollSnapBase::CellAlongAxis() const {
    engine::GridLayoutGroup* g = _grid.Get();
    if (!g) return 0;
    return Horizontal() ? g->cellSize.x : g->cellSize.y;
}

float ScrollSnapBase::SpacingAlongAxis() const {
    engine::GridLayoutGroup* g = _grid.Get();
    if (!g) return 0;
    return Horizontal() ? g->spacing.x : g->spacing.y;
}

// Cell 100, spacing 20 and 3 children give -50, -170, -290 and -410: one position more than there
// are children.
void ScrollSnapBase::ComputePositions() {
    _childrenPos.clear();
    const float cell = CellAlongAxis(), step = cell + SpacingAlongAxis();
    float p = -cell / 2;
    _childrenPos.push_back(p);
    for (int k = 1; k <= _childCount; ++k) {
        p -= step;
        _childrenPos.push_back(p);
    }
}

float ScrollSnapBase::DragStep() const { return CellAlongAxis() + SpacingAlongAxis(); }

float ScrollSnapBase::ContentPos() const {
    engine::RectTransform* c = _container.Get();
    if (!c) return 0;
    // A vertical content at y = 170 reports -170, which lets both axes share one position list.
    return Horizontal() ? c->anchoredPosition().x : -c->anchoredPosition().y;
}

void ScrollSnapBase::SetContentPos(float pos) {
    engine::RectTransform* c = _container.Get();
    if (!c) return;
    Vector2 a = c->anchoredPosition();
    if (Horizontal())
        a.x = pos;
    else
        a.y = -pos;
    c->SetAnchoredPosition(a);
}

int ScrollSnapBase::NearestIndex(float pos) const {
    int best = -1;
    float bestDistance = 0;
    // Keeps the extra last position out of the search; with no children the result is -1.
    const int n = std::min<int>(_childCount, static_cast<int>(_childrenPos.size()));
    for (int i = 0; i < n; ++i) {
        const float d = std::fabs(_childrenPos[i] - pos);
        // The strict comparison gives a tie to the lower index: with -50 and -170, a content at
        // -110 picks index 0.
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

float ScrollSnapBase::FindClosestPos(float pos) {
    const int index = NearestIndex(pos);
    // With no children the position comes back unchanged and onCenter is not called.
    if (index < 0) return pos;
    if (onCenter) onCenter(index);
    return _childrenPos[index];
}

void ScrollSnapBase::StartCentring(int index) {
    if (index < 0 || index >= static_cast<int>(_childrenPos.size())) return;
    if (onCenter) onCenter(index);
    _targetPos = _childrenPos[index];
    _centering = true;
}

void ScrollSnapBase::OnBeginDrag(engine::PointerEventData& e) {
    if (!_inited) return;
    // Kept as the raw anchored coordinate, without the vertical negation; OnEndDrag negates only
    // its final value.
    _contentBeginPos = Horizontal() ? _container->anchoredPosition().x : _container->anchoredPosition().y;
    _beginDragPos = Horizontal() ? e.position.x : e.position.y;
    _endDragPos = _beginDragPos;
    // Stops Update from pulling the content towards an old target while the finger moves it.
    _centering = false;
    _isDrag = true;
}

void ScrollSnapBase::OnDrag(engine::PointerEventData& e) {
    if (!_inited) return;
    _endDragPos = Horizontal() ? e.position.x : e.position.y;
}

void ScrollSnapBase::OnEndDrag(engine::PointerEventData& e) {
    if (!_inited) return;
    const bool horizontal = Horizontal();
    _endDragPos = horizontal ? e.position.x : e.position.y;
    const float d = _endDragPos - _beginDragPos;
    const float step = DragStep();
    const float anchor = _contentBeginPos;
    float input;
    // A drag shorter than one step moves a whole step once it passes _skipDis, or else returns to
    // its start. With step 120 and _skipDis 30, content at -170 dragged by 40 aims at -50, and
    // dragged by 20 stays at -170. Longer drags, or a _skipDis of 0, snap from wherever the
    // content is now.
    if (_skipDis != 0 && d > 0 && d < step) {
        input = d > _skipDis ? anchor + step : anchor;
    } else if (_skipDis != 0 && d < 0 && d > -step) {
        input = d < -_skipDis ? anchor - step : anchor;
    } else {
        input = horizontal ? _container->anchoredPosition().x : _container->anchoredPosition().y;
    }
    _targetPos = FindClosestPos(horizontal ? input : -input);
    _centering = true;
    _isDrag = false;
}

void ScrollSnapBase::Update() {
    if (!_inited || !_centering) return;
    engine::RectTransform* c = _container.Get();
    if (!c) return;
    // Screen pixels serve as the measure only when the scene has no canvas scaler.
    Vector2 reference{static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
    if (engine::CanvasScaler* s = _scaler.Get()) reference = s->referenceResolution;
    const bool horizontal = Horizontal();
    const float now = horizontal ? c->anchoredPosition().x : c->anchoredPosition().y;
    const float target = horizontal ? _targetPos : -_targetPos;
    // Speed is counted in reference widths or heights per second: centerSpeed 1 with a width of
    // 1920 allows 38.4 units in a 0.02 s frame.
    const float maxStep = centerSpeed * (horizontal ? reference.x : reference.y) * engine::Time::DeltaTime();
    const float remaining = target - now;
    // Landing exactly on the target when it is within one step prevents overshoot and swinging
    // back and forth.
    const float moved = std::fabs(remaining) <= maxStep ? target : now + (remaining > 0 ? maxStep : -maxStep);
    Vector2 a = c->anchoredPosition();
    (horizontal ? a.x : a.y) = moved;
    c->SetAnchoredPosition(a);
    if (std::fabs(target - moved) < 0.001f) {
        _centering = false;
        // Clears the scroll view's own velocity, which could otherwise carry the content off the
        // centred child.
        if (engine::ScrollRect* view = _scrollView.Get()) view->StopMovement();
    }
}

void ScrollSnapBase::MoveNext() {
    if (_isDrag || _childCount <= 0) return;
    const int k = NearestIndex(ContentPos());
    if (k < 0) return;
    // Wraps around: with 3 children, index 2 is followed by 0, and MovePrev goes from 0 to 2.
    StartCentring(k + 1 >= _childCount ? 0 : k + 1);
}

void ScrollSnapBase::MovePrev() {
    if (_isDrag || _childCount <= 0) return;
    const int k = NearestIndex(ContentPos());
    if (k < 0) return;
    StartCentring(k - 1 < 0 ? _childCount - 1 : k - 1);
}

void ScrollSnapBase::MoveToIndex(int index) {
    if (_isDrag || index < 0 || index >= static_cast<int>(_childrenPos.size())) return;
    if (onCenter) onCenter(index);
    _targetPos = _childrenPos[index];
    // Shortens long trips: from -50 to a target of -5050 the content first jumps to -3250, then
    // glides the last 1800 units.
    if (std::fabs(ContentPos() - _targetPos) > kMaxApproach) SetContentPos(_targetPos + kMaxApproach);
    _centering = true;
}

void ScrollSnapBase::Fields(engine::FieldIo& io) { io("centerSpeed", centerSpeed); }

int CenterOnChild::CountChildren() const {
    engine::RectTransform* c = _container.Get();
    return c ? c->Owner()->ChildCount() : 0;
}

void CenterOnChild::LogSetup(const std::string& message) const {
    RobotCommonHelper::Trace("CenterOnChild", LogType::Error, message);
}
