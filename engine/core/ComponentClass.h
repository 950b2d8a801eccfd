#pragma once
// What the loop and the component lookups know about one component type: a
// small id, compared before anything else, and the per-frame hooks the type
// overrides, so each loop phase visits only components with work in it.
//
//   const ComponentClass& k = ComponentClass::Of<Canvas>();   // made on first use
//   k.Is<Canvas>(component)   // memoised per pair of types: no dynamic_cast per call
//
// A type met only through an instance (never named as a template argument)
// counts as overriding every hook: it is visited in every phase, as before.
#include <cstdint>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace engine {

class Component;

enum ComponentHook : std::uint8_t {
    kHookFixedUpdate = 1,
    kHookUpdate = 2,
    kHookLateUpdate = 4,
    kHookAll = kHookFixedUpdate | kHookUpdate | kHookLateUpdate,
};

namespace detail {

// A type overrides a hook when `&T::Hook` names another class's member than
// Component's; an inaccessible or overloaded name counts as an override.
#define ENGINE_COMPONENT_OVERRIDES(Hook)                                                        \
    template <class T>                                                                          \
    constexpr bool Overrides##Hook() {                                                          \
        if constexpr (requires { &T::Hook; })                                                   \
            return !std::is_same_v<decltype(&T::Hook), void (Component::*)()>;                 \
        else                                                                                    \
            return true;                                                                        \
    }
ENGINE_COMPONENT_OVERRIDES(FixedUpdate)
ENGINE_COMPONENT_OVERRIDES(Update)
ENGINE_COMPONENT_OVERRIDES(LateUpdate)
#undef ENGINE_COMPONENT_OVERRIDES

template <class T>
constexpr std::uint8_t HooksOf() {
    if constexpr (std::is_base_of_v<Component, T>) {
        return static_cast<std::uint8_t>((OverridesFixedUpdate<T>() ? kHookFixedUpdate : 0) |
                                         (OverridesUpdate<T>() ? kHookUpdate : 0) |
                                         (OverridesLateUpdate<T>() ? kHookLateUpdate : 0));
    } else {
        return 0;
    }
}

}  // namespace detail

class ComponentClass {
public:
    // The class of T (any polymorphic type: interfaces can be asked for too).
    template <class T>
    static const ComponentClass& Of() {
        static const ComponentClass& k = Define(typeid(T), detail::HooksOf<T>());
        return k;
    }
    // The class of c's exact type.
    static const ComponentClass& OfInstance(const Component& c);

    std::uint32_t Id() const { return id_; }
    std::uint8_t Hooks() const { return hooks_; }
    bool Has(ComponentHook hook) const { return (hooks_ & hook) != 0; }

    // Whether instances of this class are T; `sample` is any instance of this
    // class, asked once per pair of types.
    template <class T>
    bool Is(const Component* sample) const {
        const ComponentClass& want = Of<T>();
        if (&want == this) return true;
        if (want.id_ < isA_.size() && isA_[want.id_] >= 0) return isA_[want.id_] != 0;
        return Remember(want.id_, dynamic_cast<const T*>(sample) != nullptr);
    }

    ComponentClass(std::uint32_t id, std::uint8_t hooks) : id_(id), hooks_(hooks) {}

private:
    static const ComponentClass& Define(std::type_index type, std::uint8_t hooks);
    bool Remember(std::uint32_t want, bool is) const;

    std::uint32_t id_;
    std::uint8_t hooks_;
    mutable std::vector<std::int8_t> isA_;  // by the asked class's id: -1 not asked yet
};

}  // namespace engine
