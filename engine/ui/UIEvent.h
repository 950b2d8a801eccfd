#pragma once
// Listener list of a UI control (a button's click, a toggle's change).
// Listeners run in the order they were added; one may add or remove
// listeners while the list runs. RemoveListener takes the id AddListener gave.
#include <functional>

#include "engine/core/Event.h"

namespace engine {

template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;

    int AddListener(Listener listener) { return event_.Add(std::move(listener)); }
    void RemoveListener(int id) { event_.Remove(id); }
    void RemoveAllListeners() { event_.Clear(); }
    int GetListenerCount() const { return event_.Count(); }
    void Invoke(Args... args) { event_.Invoke(args...); }

private:
    Event<Args...> event_;
};

}  // namespace engine
