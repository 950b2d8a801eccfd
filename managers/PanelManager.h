#pragma once
// Loads UI panels by name from the templates folder "Prefabs/Panels/", one at
// a time in request order, places them on the scene's canvas (or a given
// parent), keeps one shown panel per name, passes parameters to the panel's
// BasePanel and slides panels in and out over 0.3 s. A template load never
// completes before the next frame, so a hook added right after a show call
// always finds its queued request. A request that cannot be placed (no
// canvas, template missing) is dropped with its hook; the queue goes on.
#include <any>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Prefab.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "foundation/Reflection.h"
#include "foundation/Singleton.h"
#include "managers/OnPanelEvent.h"
#include "managers/PanelParameter.h"

namespace qorvi::Manager {

class PanelManager : public qorvi::Common::Singleton<PanelManager> {
    friend class qorvi::Common::Singleton<PanelManager>;

public:
    using Params = std::vector<std::any>;
    using LoadAction = std::function<void(PanelParameter&)>;

    // Loads the common UI package unless panels come from the templates
    // folder only; `callback` gets the package name, or none at once.
    void Init(std::function<void(const std::optional<std::string>&)> callback);
    void SetIsLoadBundle(bool isLoadBundle) { this->isLoadBundle = isLoadBundle; }

    OnPanelEvent& ShowPanelAsync(const std::string& name, engine::SceneObject* parent = nullptr, Params parameter = {});
    OnPanelEvent& ShowNewPanelAsync(const std::string& name, engine::SceneObject* parent = nullptr,
                                    Params parameter = {});
    OnPanelEvent& ShowPanleWithAnim(const std::string& name, engine::SceneObject* parent = nullptr,
                                    Params parameter = {});
    void ClosePanel(const std::string& name);
    void ClosePanelWidthAnim(const std::string& name);
    void RemovePanelData(const std::string& name) { ClosePanel(name); }
    void ShowAnimation(engine::SceneObject* go, float inPosition, float outPosition, bool isClose,
                       const std::string& name);

    // Panel names may be any enumeration's values: the member's name is used.
    template <class E>
        requires std::is_enum_v<E>
    OnPanelEvent& ShowPanelAsync(E name, engine::SceneObject* parent = nullptr, Params parameter = {}) {
        return ShowPanelAsync(refl::EnumToString(name), parent, std::move(parameter));
    }
    template <class E>
        requires std::is_enum_v<E>
    OnPanelEvent& ShowNewPanelAsync(E name, engine::SceneObject* parent = nullptr, Params parameter = {}) {
        return ShowNewPanelAsync(refl::EnumToString(name), parent, std::move(parameter));
    }
    template <class E>
        requires std::is_enum_v<E>
    OnPanelEvent& ShowPanleWithAnim(E name, engine::SceneObject* parent = nullptr, Params parameter = {}) {
        return ShowPanleWithAnim(refl::EnumToString(name), parent, std::move(parameter));
    }
    template <class E>
        requires std::is_enum_v<E>
    void ClosePanel(E name) {
        ClosePanel(refl::EnumToString(name));
    }
    template <class E>
        requires std::is_enum_v<E>
    void ClosePanelWidthAnim(E name) {
        ClosePanelWidthAnim(refl::EnumToString(name));
    }

    // The panel shown under the name, or null.
    engine::SceneObject* GetPanel(const std::string& name) const;
    bool IsLoadingPanel() const { return _isLoadingPanel; }
    static std::size_t QueuedCount() { return _panelQueue.size(); }
    // The name of the request queued last; null when the queue is empty.
    static const std::string* LastQueuedName() {
        return _panelQueue.empty() ? nullptr : &_panelQueue.back().first.PanelName;
    }

    void PushPanelQueue(std::pair<PanelParameter, LoadAction> keyValuePair);
    engine::Routine LoadPanelAsync();
    void InstantiatePanel(const std::string& name, const engine::Prefab& panelObj, engine::SceneObject* parent,
                          const Params& parameter);
    void SetPosition(engine::SceneObject* go);

    static constexpr const char* abPathPanels = "Panels/";

private:
    PanelManager() = default;
    OnPanelEvent& Request(const std::string& name, engine::SceneObject* parent, Params parameter);
    void StartLoading();
    void DropHook(const std::string& name);

    std::map<std::string, engine::Handle<engine::SceneObject>> _panelDict;
    static inline std::deque<std::pair<PanelParameter, LoadAction>> _panelQueue;
    std::string _basePanelPath = "Prefabs/Panels/";
    OnPanelEvent _onPanelEvent;
    bool isLoadBundle = true;
    bool _isLoadingPanel = false;
    float _currCanvasWidth = 1920;
    float _currCanvasHeight = 1080;
    std::vector<std::string> InResourceLoadUI{"AppUpdatePanel", "AssetbundleUpdatePanel", "StaticFullscreenTipPanel",
                                              "QueueToastBehaviour"};
    engine::RoutineHandle loading_;

public:
    float CurrCanvasWidth() const { return _currCanvasWidth; }
    float CurrCanvasHeight() const { return _currCanvasHeight; }
};

}  // namespace qorvi::Manager
