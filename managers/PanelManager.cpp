/*
 * Turns show calls into queued requests, each with an action that places the panel. PushPanelQueue
 * sees to it that a routine on MonoManager drains the static queue; the routine has each template
 * read on a worker thread, then runs the action, and InstantiatePanel places, names and records
 * the copy. Hooks wait in a second queue and are matched by name at its front, so a request that
 * fails must drop its own hook, or later hooks would be stuck behind it.
 */
#include "managers/PanelManager.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <thread>
#include <memory>

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"
#include "foundation/PlatformUtil.h"
#include "managers/AssetBundleManager.h"
#include "managers/BasePanel.h"
#include "managers/MonoManager.h"

namespace qorvi::Manager {
namespace {

constexpr float kSlideSeconds = 0.3f;

engine::RectTransform* RectOf(engine::SceneObject* go) {
    return go ? dynamic_cast<engine::RectTransform*>(go->GetTransform()) : nullptr;
}

}  // namespace

// Without packages the callback runs before Init returns, with no name; otherwise it is handed to
// the load routine and gets a package name.
void PanelManager::Init(std::function<void(const std::optional<std::string>&)> callback) {
    if (!isLoadBundle) {
        if (callback) callback(std::nullopt);
        return;
    }
    std::string path = engine::Application::packagedDataPath() + "/ABResources/CommonUI.assetBundle";
    MonoManager::Instance()->StartRoutine(ABFw::AssetBundleManager::GetInstance()->LoadCommonUIAssetBundle(
        path, [callback = std::move(callback)](const std::string& name) {
            if (callback) callback(name);
        }));
}

OnPanelEvent& PanelManager::Request(const std::string& name, engine::SceneObject* parent, Params parameter) {
    PanelParameter request{name, {}, parent, std::move(parameter)};
    // Runs when the template has landed: panelObj is filled in by then, and the parent handle is
    // resolved at that moment, so a null from it falls back to the canvas.
    LoadAction place = [this](PanelParameter& p) { InstantiatePanel(p.PanelName, p.panelObj, p.parent.Get(), p.Parameter); };
    bool fromTemplates = std::find(InResourceLoadUI.begin(), InResourceLoadUI.end(), name) != InResourceLoadUI.end();
    if (isLoadBundle && !fromTemplates) {
        // Waits for the load routine: picked up when it runs now or a later request starts it.
        _panelQueue.emplace_back(std::move(request), std::move(place));
    } else {
        PushPanelQueue({std::move(request), std::move(place)});
    }
    return _onPanelEvent;
}

OnPanelEvent& PanelManager::ShowPanelAsync(const std::string& name, engine::SceneObject* parent, Params parameter) {
    ClosePanel(name);
    return Request(name, parent, std::move(parameter));
}

OnPanelEvent& PanelManager::ShowNewPanelAsync(const std::string& name, engine::SceneObject* parent, Params parameter) {
    return Request(name, parent, std::move(parameter));
}

OnPanelEvent& PanelManager::ShowPanleWithAnim(const std::string& name, engine::SceneObject* parent, Params parameter) {
    return ShowPanelAsync(name, parent, std::move(parameter)).OnPanelLoaded([this](engine::SceneObject* go) {
        if (auto* rect = RectOf(go)) {
            // Starts one canvas width to the right, keeping y, and slides to x 0: at width 1920 it
            // moves from 1920 to 0.
            rect->SetAnchoredPosition({_currCanvasWidth, rect->anchoredPosition().y});
            engine::UiTweens::AnchorPosX(rect, 0.0f, kSlideSeconds);
        }
    });
}

void PanelManager::PushPanelQueue(std::pair<PanelParameter, LoadAction> keyValuePair) {
    _panelQueue.push_back(std::move(keyValuePair));
    // A load routine whose host went away (its scene was unloaded) no longer
    // runs: start again rather than leave the queue waiting.
    if (!_isLoadingPanel || !loading_.IsRunning()) StartLoading();
}

void PanelManager::StartLoading() {
    _isLoadingPanel = true;
    loading_ = MonoManager::Instance()->StartRoutine(LoadPanelAsync());
}

namespace {

// A template read on a worker thread; the routine polls `done`.
struct PendingTemplate {
    std::atomic<bool> done{false};
    engine::Prefab prefab;
};

std::shared_ptr<PendingTemplate> ReadTemplate(std::string path) {
    auto pending = std::make_shared<PendingTemplate>();
    std::thread([pending, path = std::move(path)] {
        // prefab is written before the release store and read after the acquire load that sees
        // true, so the routine gets the finished value.
        pending->prefab = engine::Resources::LoadTemplate(path);
        pending->done.store(true, std::memory_order_release);
    }).detach();
    return pending;
}

}  // namespace

engine::Routine PanelManager::LoadPanelAsync() {
    std::shared_ptr<PendingTemplate> pending;
    while (!_panelQueue.empty()) {
        _isLoadingPanel = true;
        // The request stays at the front while its template loads, so LastQueuedName can still
        // name it for a hook.
        pending = ReadTemplate(_basePanelPath + _panelQueue.front().first.PanelName);
        // The earliest a template lands is the next frame.
        co_await engine::NextFrame();
        engine::WaitAwaiter ready = engine::WaitUntil([pending] { return pending->done.load(std::memory_order_acquire); });
        co_await ready;
        if (_panelQueue.empty()) break;
        auto head = std::move(_panelQueue.front());
        // Popped before it is placed; a panel queued from its hook goes behind the rest and the
        // loop goes on to it.
        _panelQueue.pop_front();
        head.first.panelObj = pending->prefab;
        if (head.second) head.second(head.first);
    }
    _isLoadingPanel = false;
}

// Takes off the front hook if it has this name; when the front belongs to another panel, nothing
// changes.
void PanelManager::DropHook(const std::string& name) {
    auto& hooks = _onPanelEvent._queueAction;
    if (!hooks.empty() && hooks.front().first == name) hooks.pop_front();
}

void PanelManager::InstantiatePanel(const std::string& name, const engine::Prefab& panelObj,
                                    engine::SceneObject* parent, const Params& parameter) {
    engine::Canvas* canvas = engine::FindObjectOfType<engine::Canvas>();
    // A screen canvas updates the stored size. With a world-space canvas or none, a parent is
    // needed, and the stored size stays as it was.
    if (canvas && canvas->renderMode != engine::RenderMode::WorldSpace) {
        if (auto* rect = RectOf(canvas->Owner())) {
            _currCanvasWidth = rect->rect().width;
            _currCanvasHeight = rect->rect().height;
        }
    } else if (!parent) {
        engine::Log::Error("请确认场景中存在Canvas");
        DropHook(name);
        return;
    }
    if (!panelObj) {
        engine::Log::Error("PanelManager: panel template missing: " + _basePanelPath + name);
        DropHook(name);
        return;
    }
    // canvas can be null here just when a parent was given, as the check above returned otherwise.
    engine::Transform* under = parent ? parent->GetTransform() : canvas->GetTransform();
    engine::SceneObject* copy = engine::Instantiate(panelObj, under);
    if (!copy) {
        engine::Log::Error("PanelManager: panel template could not be placed: " + _basePanelPath + name);
        DropHook(name);
        return;
    }
    if (!parameter.empty())
        if (auto* panel = copy->GetComponent<qorvi::Panel::BasePanel>()) panel->SetActiveParameter(parameter);
    // The name must be set before SetPosition, which reads it to pick the offset.
    copy->SetName(name);
    SetPosition(copy);
    // The newest copy takes the name; one placed earlier under it and not closed stays in the
    // scene, outside GetPanel and ClosePanel.
    _panelDict[name] = copy;
    auto& hooks = _onPanelEvent._queueAction;
    if (!hooks.empty() && hooks.front().first == name) {
        // Moved out and popped before the call, so the hook can add further hooks without
        // disturbing this one.
        auto hook = std::move(hooks.front().second);
        hooks.pop_front();
        if (hook) hook(copy);
    }
}

void PanelManager::SetPosition(engine::SceneObject* go) {
    engine::Transform* t = go->GetTransform();
    t->SetLocalScale({1, 1, 1});
    t->SetLocalRotation(engine::Quaternion::Identity());
    t->SetLocalPosition({0, 0, 0});
    // As last sibling, the panel has the previous one at index - 1, which is the neighbour
    // ShowAnimation moves.
    t->SetAsLastSibling();
    if (auto* rect = RectOf(go)) {
        rect->SetOffsetMin({0, 0});
        const std::string& name = go->Name();
        bool exempt = name == "GameSharePanel" || name == "ToastPanel" || name == "DialogPanel";
        // Where IsiPhoneX() is true, panels other than the three named above get -44 in y;
        // otherwise the offset is 0.
        rect->SetOffsetMax(qorvi::Util::PlatformUtil::IsiPhoneX() && !exempt ? engine::Vector2{0, -44}
                                                                               : engine::Vector2{0, 0});
    }
}

engine::SceneObject* PanelManager::GetPanel(const std::string& name) const {
    auto it = _panelDict.find(name);
    return it == _panelDict.end() ? nullptr : it->second.Get();
}

void PanelManager::ClosePanel(const std::string& name) {
    auto it = _panelDict.find(name);
    if (it == _panelDict.end()) return;
    if (auto* go = it->second.Get()) engine::Object::DestroyImmediate(go);
    _panelDict.erase(it);
}

void PanelManager::ClosePanelWidthAnim(const std::string& name) {
    engine::SceneObject* go = GetPanel(name);
    auto* rect = RectOf(go);
    // Without a RectTransform nothing slides and the panel stays open.
    if (!rect) return;
    engine::UiTweens::AnchorPosX(rect, _currCanvasWidth, kSlideSeconds).OnComplete([this, name] { ClosePanel(name); });
}

void PanelManager::ShowAnimation(engine::SceneObject* go, float inPosition, float outPosition, bool isClose,
                                 const std::string& name) {
    auto* rect = RectOf(go);
    if (!rect) return;
    engine::UiTweens::AnchorPosX(rect, inPosition, kSlideSeconds).OnComplete([this, isClose, name] {
        if (isClose) ClosePanel(name);
    });
    engine::Transform* parent = rect->Parent();
    int index = rect->SiblingIndex();
    // The sibling just before slides at the same time: index 3 moves child 2 to outPosition, while
    // index 0 has none before it.
    if (parent && index > 0)
        if (auto* before = dynamic_cast<engine::RectTransform*>(parent->GetChild(index - 1)))
            engine::UiTweens::AnchorPosX(before, outPosition, kSlideSeconds);
}

}  // namespace qorvi::Manager
