#pragma once
// A recycling list beside a scroll view: only `viewCount` lines of item
// objects are alive; scrolling moves and re-fills them. Items may have their
// own sizes (`differItem` with InfoList) and extra gaps above given entries.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {
class RectTransform;
class SceneObject;
class ScrollRect;
}  // namespace engine

class UiWarpContent;

// The size of one entry of a list whose items differ.
struct ItemInfo {
    int Width = 0;
    int Height = 0;
    ItemInfo() = default;
    ItemInfo(int width, int height) : Width(width), Height(height) {}
};

// Added to every item object of a UiWarpContent.
class UiWarpContentItem : public engine::Component {
public:
    // The data index a spare item carries.
    static constexpr int kSpareIndex = -20;

    int Index() const { return _index; }
    // Places, renames and fills the item for this data index.
    void SetIndex(int value);
    void SetWarpContent(UiWarpContent* list);
    UiWarpContent* WarpContent() const { return _warpContent.Get(); }

    void OnDestroy() override { _warpContent = {}; }

private:
    int _index = kSpareIndex;
    engine::Handle<UiWarpContent> _warpContent;
};

class UiWarpContent : public engine::Component {
public:
    enum class Arrangement { Horizontal = 0, Vertical = 1 };

    std::function<void(engine::SceneObject*, int)> onInitializeItem;
    std::function<void(engine::SceneObject*)> onItemInit;
    std::function<void(engine::Vector2)> onValueChange;

    Arrangement arrangement = Arrangement::Vertical;
    int maxPerLine = 1;
    float cellWidth = 200;
    float cellHeight = 200;
    bool widthMatchParent = false;
    bool differItem = false;
    bool isCenter = false;
    bool isNotReuse = false;
    float cellWidthSpace = 0;
    float cellHeightSpace = 0;
    float paddingLeft = 0;
    float paddingRight = 0;
    float paddingTop = 0;
    float paddingBottom = 0;
    int viewCount = 5;

    engine::Handle<engine::ScrollRect> scrollRect;
    engine::Handle<engine::RectTransform> content;
    engine::Handle<engine::SceneObject> goItemPrefab;

    void Init(int dataCount);
    void SetDataCount(int count);
    // Back to the top, every alive item re-filled from line 0.
    void Refresh();
    void RefreshForIndex(int line);
    void RefreshCurrentItem();
    void AddItem(int dataIndex);
    void DelItem(int dataIndex);

    // The alive item object showing this data index, or none.
    engine::SceneObject* GetItemByIndex(int dataIndex) const;
    const std::vector<engine::Handle<UiWarpContentItem>>& GetListItem() const { return _listItem; }
    std::size_t SpareCount() const { return _unUseItem.size(); }
    int DataCount() const { return _dataCount; }
    int CurScrollPerLineIndex() const { return _curScrollPerLineIndex; }

    const std::vector<ItemInfo>& InfoList() const { return infoList; }
    void SetInfoList(std::vector<ItemInfo> list) { infoList = std::move(list); }

    void AddCotentHeight(std::map<int, int> gaps);
    void RemoveCotentHeight();
    void ClearWarpItem();
    void ClearUnUseItem();

    // The local position of an item showing data index i.
    engine::Vector3 GetLocalPositionByIndex(int index) const;
    // The first line at the content's current scroll position (-1: none).
    int GetCurScrollPerLineIndex() const;

    void OnDestroy() override;
    void Fields(engine::FieldIo& io) override;

private:
    bool Vertical() const { return arrangement == Arrangement::Vertical; }
    bool HasGaps() const { return !_insetHeightDic.empty(); }
    int GapsUpTo(int key) const;
    void SetUpdateRectItem(int line);
    void SetUpdateContentSize();
    void SetItemCenter();
    void OnScrollValueChanged(engine::Vector2 position);
    void MakeSpare(UiWarpContentItem* item);
    UiWarpContentItem* TakeItem();
    UiWarpContentItem* CreateItem();
    void DestroyChildrenOfContent();

    int _dataCount = 0;
    int _curScrollPerLineIndex = -1;
    bool _inited = false;
    int _scrollListener = 0;
    engine::Handle<engine::ScrollRect> _listenedScroll;
    std::vector<engine::Handle<UiWarpContentItem>> _listItem;
    std::deque<engine::Handle<UiWarpContentItem>> _unUseItem;
    std::vector<ItemInfo> infoList;
    std::map<int, int> _insetHeightDic;
};
