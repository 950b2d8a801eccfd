/*
 * Ties a completion hook to the newest queued panel by copying its name, so the entry stays usable
 * after that request leaves the queue.
 */
#include "managers/OnPanelEvent.h"

#include "engine/app/Log.h"
#include "managers/PanelManager.h"

namespace qorvi::Manager {

OnPanelEvent& OnPanelEvent::OnPanelLoaded(Callback completedEvent) {
    const std::string* last = PanelManager::LastQueuedName();
    if (!last) {
        engine::Log::Error("PanelManager: OnPanelLoaded with no panel queued; hook dropped");
        return *this;
    }
    _queueAction.emplace_back(*last, std::move(completedEvent));
    return *this;
}

}  // namespace qorvi::Manager
