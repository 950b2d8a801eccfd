#pragma once
// An ordered chain of actions held in one field: `field = a` replaces the
// chain, `field += a` appends, `field -= a` removes the last equal action
// (identity as in Delegate.h). Calling it runs a snapshot of the chain in
// order, so actions may change the chain while it runs; an action that
// throws stops the rest and the error reaches the caller.
#include <algorithm>
#include <vector>

#include "foundation/Delegate.h"

namespace qorvi {

class ActionChain {
public:
    ActionChain() = default;
    ActionChain(std::nullptr_t) {}
    ActionChain(Action action) { *this += std::move(action); }
    template <class F>
        requires(std::is_invocable_r_v<void, F&> && !std::is_same_v<std::decay_t<F>, ActionChain> &&
                 !std::is_same_v<std::decay_t<F>, Action>)
    ActionChain(F&& f) : ActionChain(Action(std::forward<F>(f))) {}

    ActionChain& operator=(std::nullptr_t) {
        actions_.clear();
        return *this;
    }
    ActionChain& operator+=(Action action) {
        if (action) actions_.push_back(std::move(action));
        return *this;
    }
    ActionChain& operator-=(const Action& action) {
        for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
            if (*it == action) {
                actions_.erase(std::next(it).base());
                break;
            }
        }
        return *this;
    }

    void operator()() const {
        if (actions_.empty()) return;
        std::vector<Action> snapshot = actions_;
        for (const auto& a : snapshot) a();
    }
    explicit operator bool() const { return !actions_.empty(); }
    bool Contains(const Action& action) const { return std::find(actions_.begin(), actions_.end(), action) != actions_.end(); }
    std::size_t Count() const { return actions_.size(); }
    void Clear() { actions_.clear(); }

private:
    std::vector<Action> actions_;
};

}  // namespace qorvi
