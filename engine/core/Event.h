#pragma once
// A small multicast notice: listeners run in the order they were added; one
// may remove itself (or others) while the notice runs. A listener added while
// the notice runs first hears the next one (a dialog opened by a click must
// not take that same click).
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    int Add(Listener listener) {
        int id = ++lastId_;
        entries_.push_back({id, std::move(listener)});
        return id;
    }
    void Remove(int id) {
        for (auto& e : entries_)
            if (e.id == id) e.listener = nullptr;
    }
    void Clear() {
        for (auto& e : entries_) e.listener = nullptr;
    }
    int Count() const {
        int n = 0;
        for (auto& e : entries_) n += e.listener ? 1 : 0;
        return n;
    }
    void Invoke(Args... args) {
        ++depth_;
        const std::size_t count = entries_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (auto l = entries_[i].listener) l(args...);
        }
        if (--depth_ == 0) std::erase_if(entries_, [](const Entry& e) { return !e.listener; });
    }

private:
    struct Entry {
        int id;
        Listener listener;
    };
    std::vector<Entry> entries_;
    int lastId_ = 0;
    int depth_ = 0;
};

}  // namespace engine
