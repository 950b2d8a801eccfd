#pragma once
// A field holding an ordered list of subscribers with arguments: `field = d`
// replaces the list, `field += d` appends, `field -= d` removes the last
// equal one (identity as in Delegate.h). Calling it runs a snapshot in
// order, so subscribers may change the list meanwhile; an empty list does
// nothing. ActionChain is the same for actions without arguments.
#include <algorithm>
#include <vector>

#include "foundation/Delegate.h"

namespace qorvi {

template <class... Args>
class DelegateList {
public:
    using Item = Delegate<void(Args...)>;

    DelegateList() = default;
    DelegateList(std::nullptr_t) {}
    DelegateList(Item item) { *this += std::move(item); }
    template <class F>
        requires(std::is_invocable_r_v<void, F&, Args...> && !std::is_same_v<std::decay_t<F>, DelegateList> &&
                 !std::is_same_v<std::decay_t<F>, Item>)
    DelegateList(F&& f) : DelegateList(Item(std::forward<F>(f))) {}

    DelegateList& operator=(std::nullptr_t) {
        items_.clear();
        return *this;
    }
    DelegateList& operator+=(Item item) {
        if (item) items_.push_back(std::move(item));
        return *this;
    }
    DelegateList& operator-=(const Item& item) {
        for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
            if (*it == item) {
                items_.erase(std::next(it).base());
                break;
            }
        }
        return *this;
    }

    void operator()(Args... args) const {
        if (items_.empty()) return;
        const std::vector<Item> snapshot = items_;
        for (const auto& d : snapshot) d(args...);
    }
    explicit operator bool() const { return !items_.empty(); }
    std::size_t Count() const { return items_.size(); }

private:
    std::vector<Item> items_;
};

}  // namespace qorvi
