#pragma once
// Registry of component types by name, for templates, scene descriptions and
// AddComponent("Name"). Register every type that data may name:
//   engine::ComponentTypes::Register<CarController>("CarController");
// (Call it from your module's start-up; static-initialiser registration is
// dropped by the linker from static libraries.) Types added through
// AddComponent<T>() are remembered without a name so Instantiate can copy them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <type_traits>

#include "engine/core/ComponentClass.h"

namespace engine {

class Component;

class ComponentTypes {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <class T>
    static void Register(std::string name) {
        ComponentClass::Of<T>();
        Add(std::move(name), typeid(T), [] { return std::unique_ptr<Component>(std::make_unique<T>()); },
            [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
    }
    template <class T>
    static void Remember() {
        ComponentClass::Of<T>();
        if constexpr (std::is_default_constructible_v<T>)
            RememberType(typeid(T), [] { return std::unique_ptr<Component>(std::make_unique<T>()); });
    }

    static void Add(std::string name, std::type_index type, Factory factory,
                    std::function<bool(const Component*)> isInstance);
    static void RememberType(std::type_index type, Factory factory);
    static bool IsRegistered(std::string_view name);
    // nullptr when the name is unknown.
    static std::unique_ptr<Component> Create(std::string_view name);
    // A new component of the same dynamic type; nullptr when never seen.
    static std::unique_ptr<Component> CreateSameType(const Component& c);
    // Registered name of c's exact type ("" when none).
    static std::string_view NameOf(const Component& c);
    // c is an instance of the registered type `name` (or of a type derived from it).
    static bool Is(const Component* c, std::string_view name);
};

}  // namespace engine
