#pragma once
// A callable that knows who it is, so listeners, timer callbacks and action
// chains can be removed by identity the way they were added:
//   - bound to a member: equal when target object and member function agree,
//     so a freshly made MakeDelegate(this, &Car::SetPoint) removes the one
//     registered earlier;
//   - bound to a free function: equal when the function agrees;
//   - any other callable (a lambda): a fresh identity, equal only to its copies.
// An optional name (the method's name) is carried for diagnostics.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace qorvi {

template <class Sig>
class Delegate;

template <class R, class... Args>
class Delegate<R(Args...)> {
public:
    Delegate() = default;
    Delegate(std::nullptr_t) {}

    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, Delegate> && !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                 std::is_invocable_r_v<R, F&, Args...>)
    Delegate(F&& f, std::string name = {}) : fn_(std::forward<F>(f)), id_(NextId()), name_(std::move(name)) {}

    template <class T, class C>
        requires std::is_base_of_v<C, T>
    static Delegate Bind(T* target, R (C::*method)(Args...), std::string name = {}) {
        Delegate d;
        C* self = target;
        d.fn_ = [self, method](Args... args) -> R { return (self->*method)(std::forward<Args>(args)...); };
        d.SetIdentity(self, method);
        d.name_ = std::move(name);
        return d;
    }
    template <class T, class C>
        requires std::is_base_of_v<C, T>
    static Delegate Bind(const T* target, R (C::*method)(Args...) const, std::string name = {}) {
        Delegate d;
        const C* self = target;
        d.fn_ = [self, method](Args... args) -> R { return (self->*method)(std::forward<Args>(args)...); };
        d.SetIdentity(self, method);
        d.name_ = std::move(name);
        return d;
    }
    static Delegate Function(R (*fn)(Args...), std::string name = {}) {
        Delegate d;
        d.fn_ = fn;
        d.SetIdentity(nullptr, fn);
        d.name_ = std::move(name);
        return d;
    }

    R operator()(Args... args) const { return fn_(std::forward<Args>(args)...); }
    explicit operator bool() const { return static_cast<bool>(fn_); }

    // The bound object (nullptr for functions and plain callables).
    const void* Target() const { return target_; }
    const std::string& Name() const { return name_; }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        if (!a.fn_ || !b.fn_) return !a.fn_ && !b.fn_;
        if (a.id_ != 0 || b.id_ != 0) return a.id_ == b.id_;
        return a.target_ == b.target_ && a.methodType_ && b.methodType_ && *a.methodType_ == *b.methodType_ &&
               a.method_ == b.method_;
    }
    friend bool operator==(const Delegate& a, std::nullptr_t) { return !a.fn_; }

private:
    static std::uint64_t NextId() {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    template <class M>
    void SetIdentity(const void* target, M method) {
        static_assert(sizeof(M) <= sizeof(method_), "member pointer too large");
        target_ = target;
        methodType_ = &typeid(M);
        std::memcpy(method_.data(), &method, sizeof(M));
    }

    std::function<R(Args...)> fn_;
    std::uint64_t id_ = 0;
    const void* target_ = nullptr;
    const std::type_info* methodType_ = nullptr;
    std::array<unsigned char, 32> method_{};
    std::string name_;
};

// MakeDelegate(this, &Car::SetPoint): the signature comes from the member.
template <class T, class C, class R, class... Args>
    requires std::is_base_of_v<C, T>
Delegate<R(Args...)> MakeDelegate(T* target, R (C::*method)(Args...), std::string name = {}) {
    return Delegate<R(Args...)>::Bind(target, method, std::move(name));
}
template <class T, class C, class R, class... Args>
    requires std::is_base_of_v<C, T>
Delegate<R(Args...)> MakeDelegate(const T* target, R (C::*method)(Args...) const, std::string name = {}) {
    return Delegate<R(Args...)>::Bind(target, method, std::move(name));
}
template <class R, class... Args>
Delegate<R(Args...)> MakeDelegate(R (*fn)(Args...), std::string name = {}) {
    return Delegate<R(Args...)>::Function(fn, std::move(name));
}

// An argument-less action.
using Action = Delegate<void()>;

}  // namespace qorvi
