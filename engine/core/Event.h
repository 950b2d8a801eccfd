#pragma once
// A small multicast notice: listeners run in the order they were added; one
// may remove itself (or others) while the notice runs. A listener added while
// the notice runs first hears the next one (a dialog opened by a click must
// not take that same click). A listener may also destroy the event's owner
// (a close button freeing its own panel): the running notice holds the list
// and stops at once, touching nothing of the gone event.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    Event() = default;
    ~Event() { state_->alive = false; }
    // A copy gets its own list; it never shares a running notice.
    Event(const Event& other) : state_(std::make_shared<State>()) { CopyFrom(other); }
    Event& operator=(const Event& other) {
        if (this != &other) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }

    int Add(Listener listener) {
        int id = ++state_->lastId;
        state_->entries.push_back({id, std::move(listener)});
        return id;
    }
    void Remove(int id) {
        for (auto& e : state_->entries)
            if (e.id == id) e.listener = nullptr;
    }
    void Clear() {
        for (auto& e : state_->entries) e.listener = nullptr;
    }
    int Count() const {
        int n = 0;
        for (auto& e : state_->entries) n += e.listener ? 1 : 0;
        return n;
    }
    void Invoke(Args... args) {
        std::shared_ptr<State> state = state_;  // outlives this event if a listener destroys it
        ++state->depth;
        const std::size_t count = state->entries.size();
        for (std::size_t i = 0; i < count && state->alive; ++i) {
            if (auto l = state->entries[i].listener) l(args...);
        }
        if (--state->depth == 0 && state->alive)
            std::erase_if(state->entries, [](const Entry& e) { return !e.listener; });
    }

private:
    struct Entry {
        int id;
        Listener listener;
    };
    struct State {
        std::vector<Entry> entries;
        int lastId = 0;
        int depth = 0;
        bool alive = true;
    };
    void CopyFrom(const Event& other) {
        for (auto& e : other.state_->entries)
            if (e.listener) state_->entries.push_back(e);
        state_->lastId = other.state_->lastId;
    }
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace engine
