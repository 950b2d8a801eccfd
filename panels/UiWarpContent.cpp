/*
 * Shows a long list in a scroll view with few item objects. Init checks the references, sizes the
 * content for the whole data count and binds items to the first viewCount lines. While scrolling,
 * the content offset gives the first line in view, and SetUpdateRectItem parks items outside that
 * window and fills the open indexes from the spares or with new copies. _listItem holds the bound
 * items and _unUseItem the parked ones. The refresh, insert and delete calls do nothing until Init
 * has succeeded.
 */
#include "panels/UiWarpContent.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldIo.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "foundation/RobotCommonHelper.h"
#include "foundation/SceneObjectPanelExtend.h"

using engine::Handle;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr const char* kTag = "UiWarpContent";

// Gives null both for a missing object and for one whose transform is not a RectTransform.
RectTransform* RectOf(SceneObject* o) { return o ? dynamic_cast<RectTransform*>(o->GetTransform()) : nullptr; }

// Detaches and destroys at once, unless the removal veto refuses.
void RemoveFromParent(SceneObject* o) {
    if (o) qorvi::Util::SceneObjectPanelExtend::RemoveFromParent(o);
}

}  // namespace

// ---- UiWarpContentItem ----

void UiWarpContentItem::SetWarpContent(UiWarpContent* list) { _warpContent = Handle<UiWarpContent>(list); }

// Binds the item to a data index: moves it, renames it and lets the list's callback fill it.
// Without a list just the number is stored. The negative spare index moves the item but skips the
// callback; with one 100-high cell per line and no spacing or padding, -20 lands at y = 2000,
// above the first line.
void UiWarpContentItem::SetIndex(int value) {
    _index = value;
    UiWarpContent* list = _warpContent.Get();
    if (!list) return;
    SceneObject* self = Owner();
    GetTransform()->SetLocalPosition(list->GetLocalPositionByIndex(value));
    self->SetName(value < 10 ? "0" + std::to_string(value) : std::to_string(value));
    if (list->onInitializeItem && value >= 0) {
        // The height is set before the callback, so the callback sees the item at its final size.
        if (list->differItem) {
            const auto& infos = list->InfoList();
            // An entry without a size keeps the item's own height.
            if (static_cast<std::size_t>(value) < infos.size())
                if (RectTransform* rt = RectOf(self))
                    rt->SetSizeDelta({rt->sizeDelta().x, static_cast<float>(infos[value].Height)});
        }
        list->onInitializeItem(self, value);
    }
}

// ---- UiWarpContent ----

void UiWarpContent::Init(int dataCount) {
    // Returning here leaves _inited as it was, so a list that never had its references stays
    // inactive instead of failing later.
    if (!scrollRect.Get() || !content.Get() || !goItemPrefab.Get()) {
        RobotCommonHelper::Trace(kTag, LogType::Error,
                                 Name() + " 的 scrollRect、content 或 goItemPrefab 未设置: scrollRect=" +
                                     (scrollRect.Get() ? "有" : "无") + " content=" + (content.Get() ? "有" : "无") +
                                     " goItemPrefab=" + (goItemPrefab.Get() ? "有" : "无"));
        return;
    }
    if (maxPerLine < 1) {
        RobotCommonHelper::Trace(kTag, LogType::Error,
                                 Name() + " 的 maxPerLine 必须不小于 1，当前为 " + std::to_string(maxPerLine));
        return;
    }
    _inited = true;
    _listItem.clear();
    _unUseItem.clear();
    // The template itself is resized, so copies made later already have the right width.
    if (widthMatchParent) {
        cellWidth = qorvi::Util::SceneObjectPanelExtend::GetContentRectSize(Owner()).x;
        if (RectTransform* tpl = RectOf(goItemPrefab.Get())) tpl->SetSizeDelta({cellWidth, tpl->sizeDelta().y});
        cellWidthSpace = 0;
    }
    // Gaps can change the height although the count is the same, so their presence forces a new
    // calculation.
    if (dataCount != _dataCount || HasGaps()) {
        _dataCount = dataCount;
        SetUpdateContentSize();
    }
    if (isCenter) SetItemCenter();

    engine::ScrollRect* view = scrollRect.Get();
    // Keeps a repeated Init from stacking listeners. It also removes those added by other code,
    // which should therefore use onValueChange or subscribe after Init.
    view->onValueChanged.RemoveAllListeners();
    _scrollListener = view->onValueChanged.AddListener([self = Handle<UiWarpContent>(this)](Vector2 p) {
        if (UiWarpContent* w = self.Get()) w->OnScrollValueChanged(p);
    });
    // Remembers the view that was actually subscribed to, so OnDestroy can unsubscribe even if
    // scrollRect has been reassigned.
    _listenedScroll = scrollRect;

    _unUseItem.clear();
    DestroyChildrenOfContent();
    _listItem.clear();
    _curScrollPerLineIndex = -1;
    SetUpdateRectItem(0);
}

// Adjusts the content size but leaves the items alone; they follow at the next refresh or when
// scrolling reaches another line.
void UiWarpContent::SetDataCount(int count) {
    if (count == _dataCount && !HasGaps()) return;
    _dataCount = count;
    SetUpdateContentSize();
}

void UiWarpContent::Refresh() {
    if (!_inited) return;
    if (RectTransform* c = content.Get()) qorvi::Util::SceneObjectPanelExtend::SetPositionY(c->Owner(), 0);
    RefreshForIndex(0);
}

// Parks the live items before filling, so each visible index goes through SetIndex again and its
// callback shows current data. The scroll position is not changed.
void UiWarpContent::RefreshForIndex(int line) {
    if (!_inited) return;
    for (int i = static_cast<int>(_listItem.size()) - 1; i >= 0; --i)
        if (UiWarpContentItem* item = _listItem[i].Get()) MakeSpare(item);
    _listItem.clear();
    SetUpdateRectItem(line);
}

// Items already inside the window are kept and not filled again; missing ones are added. Use
// RefreshForIndex when the data behind the visible items has changed.
void UiWarpContent::RefreshCurrentItem() {
    if (!_inited) return;
    SetUpdateRectItem(GetCurScrollPerLineIndex());
}

// Makes room for an entry the caller has already put into its data, since callbacks for the new
// numbering run during this call. dataIndex may equal the count, which appends. With 5 entries all
// in view, inserting at 2 moves items 2, 3 and 4 to 3, 4 and 5, and index 2 gets another item.
void UiWarpContent::AddItem(int dataIndex) {
    if (!_inited || dataIndex < 0 || dataIndex > _dataCount) return;
    bool lastInView = false;
    // Compares with the old last index, so it has to run before the count is raised.
    for (auto& h : _listItem)
        if (UiWarpContentItem* item = h.Get(); item && item->Index() >= _dataCount - 1) lastInView = true;
    _dataCount += 1;
    SetUpdateContentSize();
    if (lastInView) {
        for (auto& h : _listItem)
            if (UiWarpContentItem* item = h.Get(); item && item->Index() >= dataIndex) item->SetIndex(item->Index() + 1);
        SetUpdateRectItem(GetCurScrollPerLineIndex());
    } else {
        // The entries have moved but the window has not: items from dataIndex on keep their
        // numbers and are filled again with what now stands there.
        for (auto& h : _listItem)
            if (UiWarpContentItem* item = h.Get(); item && item->Index() >= dataIndex) item->SetIndex(item->Index());
    }
}

// Expects the caller's data to be without the entry already. With 10 entries and items 0 to 5,
// deleting 2 parks that item, renumbers 3 to 5 as 2 to 4, and the final update binds the spare to
// index 5.
void UiWarpContent::DelItem(int dataIndex) {
    if (!_inited || dataIndex < 0 || dataIndex >= _dataCount) return;
    const std::size_t aliveCount = _listItem.size();
    const int oldCount = _dataCount;
    _dataCount -= 1;
    SetUpdateContentSize();
    // Walks backwards so that erasing does not shift entries still to be visited.
    for (int i = static_cast<int>(_listItem.size()) - 1; i >= 0; --i) {
        UiWarpContentItem* item = _listItem[i].Get();
        if (!item) {
            _listItem.erase(_listItem.begin() + i);
            continue;
        }
        if (item->Index() == dataIndex) {
            _listItem.erase(_listItem.begin() + i);
            // Every entry had an item: one fewer entry needs one fewer item.
            if (aliveCount < static_cast<std::size_t>(oldCount))
                MakeSpare(item);
            else
                engine::Object::Destroy(item->Owner());
        } else if (item->Index() > dataIndex) {
            item->SetIndex(item->Index() - 1);
        }
    }
    SetUpdateRectItem(GetCurScrollPerLineIndex());
}

// Searches the bound items, so an entry outside the window gives null. SetUpdateRectItem relies on
// this to avoid binding an index twice.
SceneObject* UiWarpContent::GetItemByIndex(int dataIndex) const {
    for (auto& h : _listItem)
        if (UiWarpContentItem* item = h.Get(); item && item->Index() == dataIndex) return item->Owner();
    return nullptr;
}

// Replaces the former gaps. Keys are data indexes and values extra heights: {3: 50} pushes item 3
// and those after it down by 50. Positions and content height change with the next calculation,
// not here.
void UiWarpContent::AddCotentHeight(std::map<int, int> gaps) { _insetHeightDic = std::move(gaps); }

// Sets the content height to zero; the gap table and the items remain.
void UiWarpContent::RemoveCotentHeight() {
    if (RectTransform* c = content.Get()) c->SetSizeDelta({c->sizeDelta().x, 0});
}

void UiWarpContent::ClearWarpItem() { DestroyChildrenOfContent(); }

// Removes bound items beyond the first viewCount entries of _listItem, counted in items and not in
// lines, then the spares. Their handles are dropped even if a removal is refused.
void UiWarpContent::ClearUnUseItem() {
    for (int i = static_cast<int>(_listItem.size()) - 1; i >= viewCount && i >= 0; --i) {
        if (UiWarpContentItem* item = _listItem[i].Get()) RemoveFromParent(item->Owner());
        _listItem.erase(_listItem.begin() + i);
    }
    for (auto& h : _unUseItem)
        if (UiWarpContentItem* item = h.Get()) RemoveFromParent(item->Owner());
    _unUseItem.clear();
}

// The key itself is included: with {2: 10, 5: 30}, key 4 gives 10 and key 5 gives 40.
int UiWarpContent::GapsUpTo(int key) const {
    int sum = 0;
    for (const auto& [k, v] : _insetHeightDic)
        if (k <= key) sum += v;
    return sum;
}

Vector3 UiWarpContent::GetLocalPositionByIndex(int i) const {
    const int perLine = std::max(maxPerLine, 1);
    // Integer division and remainder round toward zero, also for a spare's -20.
    const int line = i / perLine, column = i % perLine;
    if (Vertical()) {
        const float x = paddingLeft + (cellWidth + cellWidthSpace) * column;
        float y;
        if (differItem) {
            float sum = 0;
            // An entry starts where the sizes before it end. With heights 40 and 60 and spacing
            // 10, entry 2 lies at -120.
            for (int k = 0; k < i && k < static_cast<int>(infoList.size()); ++k) sum += cellHeightSpace + infoList[k].Height;
            y = -sum;
        } else if (HasGaps()) {
            y = -(cellHeight + cellHeightSpace) * line - paddingTop - GapsUpTo(i);
        } else {
            y = -(cellHeight + cellHeightSpace) * line - paddingTop;
        }
        return {x, y, 0};
    }
    float x;
    if (differItem) {
        float sum = 0;
        for (int k = 0; k < i && k < static_cast<int>(infoList.size()); ++k) sum += cellWidthSpace + infoList[k].Width;
        x = paddingLeft + sum;
    } else {
        x = paddingLeft + (cellWidth + cellWidthSpace) * line;
    }
    const float y = -(cellHeight + cellHeightSpace) * column - paddingTop;
    return {x, y, 0};
}

// Derives the first visible line from how far the content has been moved; the absolute value is
// used because the two directions move with opposite signs. -1 means no content or an offset
// beyond the last sized entry, and SetUpdateRectItem ignores it.
int UiWarpContent::GetCurScrollPerLineIndex() const {
    RectTransform* c = content.Get();
    if (!c) return -1;
    if (Vertical()) {
        const float p = std::fabs(c->anchoredPosition().y);
        const float step = cellHeight + cellHeightSpace;
        if (differItem) {
            float sum = 0;
            for (std::size_t k = 0; k < infoList.size(); ++k) {
                sum += cellHeightSpace + infoList[k].Height;
                // The first entry whose end reaches the offset is the one in view: heights 40 and
                // 60 with spacing 10 end at 50 and 120, so an offset of 60 gives entry 1.
                if (sum >= p) return static_cast<int>(k);
            }
            return -1;
        }
        if (HasGaps()) {
            const int g = static_cast<int>(std::floor((p - paddingTop) / step));
            const int s = GapsUpTo(g * maxPerLine);
            return std::max(static_cast<int>(std::floor((p - paddingTop - s) / step)), 0);
        }
        return std::max(static_cast<int>(std::floor((p - paddingTop) / step)), 0);
    }
    const float p = std::fabs(c->anchoredPosition().x);
    if (differItem) {
        float sum = paddingLeft;
        for (std::size_t k = 0; k < infoList.size(); ++k) {
            sum += cellWidthSpace + infoList[k].Width;
            if (sum >= p) return static_cast<int>(k);
        }
        return -1;
    }
    return std::max(static_cast<int>(std::floor((p - paddingLeft) / (cellWidth + cellWidthSpace))), 0);
}

void UiWarpContent::SetUpdateRectItem(int line) {
    if (line < 0 || maxPerLine < 1) return;
    _curScrollPerLineIndex = line;
    const int first = line * maxPerLine;
    const int end = (line + viewCount) * maxPerLine;
    for (int i = static_cast<int>(_listItem.size()) - 1; i >= 0; --i) {
        UiWarpContentItem* item = _listItem[i].Get();
        if (!item) {
            _listItem.erase(_listItem.begin() + i);
            continue;
        }
        if (item->Index() < first || item->Index() >= end) {
            _listItem.erase(_listItem.begin() + i);
            MakeSpare(item);
        }
    }
    for (int index = first; index < end && index < _dataCount; ++index) {
        if (GetItemByIndex(index)) continue;
        UiWarpContentItem* item = TakeItem();
        if (!item) return;
        // Must come before SetIndex, which without a list neither positions nor fills the item.
        item->SetWarpContent(this);
        item->SetIndex(index);
        // Appended after binding, so during its own callback the item is not yet found by
        // GetItemByIndex. The order of _listItem therefore need not follow the indexes.
        _listItem.emplace_back(item);
    }
}

// Moves the item out of view and queues it for reuse. Taking it out of _listItem is the caller's
// job; otherwise it would be in both lists.
void UiWarpContent::MakeSpare(UiWarpContentItem* item) {
    item->SetIndex(UiWarpContentItem::kSpareIndex);
    _unUseItem.emplace_back(item);
}

// Reuses the item parked longest, discarding handles whose item has been destroyed. Null is
// possible when no copy can be made, so callers must check.
UiWarpContentItem* UiWarpContent::TakeItem() {
    while (!_unUseItem.empty()) {
        Handle<UiWarpContentItem> h = _unUseItem.front();
        _unUseItem.pop_front();
        if (UiWarpContentItem* item = h.Get()) return item;
    }
    return CreateItem();
}

UiWarpContentItem* UiWarpContent::CreateItem() {
    SceneObject* tpl = goItemPrefab.Get();
    RectTransform* parent = content.Get();
    if (!tpl || !parent) {
        RobotCommonHelper::Trace(kTag, LogType::Error, Name() + " 无法创建列表项: 缺少 goItemPrefab 或 content");
        return nullptr;
    }
    SceneObject* copy = engine::Instantiate(tpl, parent);
    if (!copy) return nullptr;
    copy->SetLayer(parent->Owner()->Layer());
    // Runs once per created object, for one-time setup; onInitializeItem runs again whenever the
    // item is bound to an index.
    if (onItemInit) onItemInit(copy);
    return copy->GetOrAddComponent<UiWarpContentItem>();
}

void UiWarpContent::DestroyChildrenOfContent() {
    RectTransform* c = content.Get();
    if (!c) return;
    for (SceneObject* child : c->Owner()->Children()) engine::Object::Destroy(child);
}

// Sizes the content along the scroll direction for the whole list, bound or not, and leaves the
// other dimension alone. 7 entries at 3 per line make 3 lines; at height 100 and spacing 10 that
// is 320 plus padding. With differItem the sizes come from infoList.
void UiWarpContent::SetUpdateContentSize() {
    RectTransform* c = content.Get();
    if (!c || maxPerLine < 1) return;
    const int lines = static_cast<int>(std::ceil(static_cast<double>(_dataCount) / maxPerLine));
    // An empty list has no gap between lines.
    const int gapsBetween = std::max(lines - 1, 0);
    Vector2 size = c->sizeDelta();
    if (Vertical()) {
        float h = paddingTop + paddingBottom + cellHeightSpace * gapsBetween;
        if (differItem) {
            for (const ItemInfo& info : infoList) h += info.Height;
        } else {
            h += cellHeight * lines;
            for (const auto& gap : _insetHeightDic) h += gap.second;
        }
        size.y = h;
    } else {
        float w = paddingLeft + paddingRight + cellWidthSpace * gapsBetween;
        if (differItem) {
            for (const ItemInfo& info : infoList) w += info.Width;
        } else {
            w += cellWidth * lines;
        }
        size.x = w;
    }
    c->SetSizeDelta(size);
}

// Splits the space left beside a full line evenly into the two paddings. Width 500 with three
// cells of 150 and spacing 10 leaves 30, so 15 per side; fractions are cut off.
void UiWarpContent::SetItemCenter() {
    const Vector2 s = qorvi::Util::SceneObjectPanelExtend::GetContentRectSize(Owner());
    if (!Vertical()) {
        const int room = static_cast<int>(s.y - cellHeight * maxPerLine - cellHeightSpace * (maxPerLine - 1));
        paddingTop = paddingBottom = static_cast<float>(room / 2);
    } else {
        const int room = static_cast<int>(s.x - cellWidth * maxPerLine - cellWidthSpace * (maxPerLine - 1));
        paddingLeft = paddingRight = static_cast<float>(room / 2);
    }
}

// Passes the position on first, also for lists that do not reuse items. Positions at or beyond 0
// and 1 leave the window unchanged, and between them items are touched just when the first line
// changes.
void UiWarpContent::OnScrollValueChanged(Vector2 position) {
    if (onValueChange) onValueChange(position);
    if (isNotReuse) return;
    const float along = Vertical() ? position.y : position.x;
    if (along <= 0 || along >= 1) return;
    const int line = GetCurScrollPerLineIndex();
    if (line != _curScrollPerLineIndex) SetUpdateRectItem(line);
}

// Unsubscribes from the view remembered by Init and drops the callbacks, which releases whatever
// they captured. Clearing _inited turns later refresh calls into no-ops.
void UiWarpContent::OnDestroy() {
    if (engine::ScrollRect* view = _listenedScroll.Get()) view->onValueChanged.RemoveListener(_scrollListener);
    onInitializeItem = nullptr;
    onItemInit = nullptr;
    onValueChange = nullptr;
    scrollRect = {};
    content = {};
    goItemPrefab = {};
    _listenedScroll = {};
    _listItem.clear();
    _unUseItem.clear();
    infoList.clear();
    _insetHeightDic.clear();
    _inited = false;
}

void UiWarpContent::Fields(engine::FieldIo& io) {
    // The enum passes through an int and is assigned back, so a value that io stores into the int
    // reaches the field.
    int a = static_cast<int>(arrangement);
    io("arrangement", a);
    arrangement = static_cast<Arrangement>(a);
    io("maxPerLine", maxPerLine);
    io("cellWidth", cellWidth);
    io("cellHeight", cellHeight);
    io("widthMatchParent", widthMatchParent);
    io("differItem", differItem);
    io("isCenter", isCenter);
    io("isNotReuse", isNotReuse);
    io("cellWidthSpace", cellWidthSpace);
    io("cellHeightSpace", cellHeightSpace);
    io("paddingLeft", paddingLeft);
    io("paddingRight", paddingRight);
    io("paddingTop", paddingTop);
    io("paddingBottom", paddingBottom);
    io("viewCount", viewCount);
    io("scrollRect", scrollRect);
    io("content", content);
    io("goItemPrefab", goItemPrefab);
}
