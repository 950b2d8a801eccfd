/*
 * Appends callbacks as entries and, when an event comes in, invokes the entries of its kind in the
 * order they were added.
 */
#include "engine/ui/EventTrigger.h"

namespace engine {

void EventTrigger::Add(EventTriggerType type, std::function<void(BaseEventData&)> fn) {
    Entry e;
    e.eventID = type;
    e.callback.AddListener(std::move(fn));
    triggers.push_back(std::move(e));
}

void EventTrigger::Run(EventTriggerType type, BaseEventData& e) {
    for (std::size_t i = 0; i < triggers.size(); ++i)
        if (triggers[i].eventID == type) triggers[i].callback.Invoke(e);
}

}  // namespace engine
