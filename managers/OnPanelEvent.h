#pragma once
// Completion hooks of placed panels, served in order and matched by panel
// name. A hook belongs to the request queued last, so it is written right
// after the show call:
//   PanelManager::Instance().ShowPanelAsync("DialogPanel").OnPanelLoaded([](engine::SceneObject* p) { ... });
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "engine/core/SceneObject.h"

namespace qorvi::Manager {

class OnPanelEvent {
public:
    using Callback = std::function<void(engine::SceneObject*)>;

    // Adds the hook for the panel queued last; with no panel queued it is
    // logged and dropped.
    OnPanelEvent& OnPanelLoaded(Callback completedEvent);

    std::deque<std::pair<std::string, Callback>> _queueAction;
};

}  // namespace qorvi::Manager
