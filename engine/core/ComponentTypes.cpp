/*
 * Maps component names and dynamic types to factories, so data can create components by name and
 * copies can be made from a live instance. Two tables share one process-wide registry: a vector of
 * named entries, and a hash map by type that also holds types known without a name. Add writes
 * both, RememberType only the map.
 */
#include "engine/core/ComponentTypes.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

struct Entry {
    std::string name;
    std::type_index type;
    ComponentTypes::Factory factory;
    std::function<bool(const Component*)> isInstance;
};

struct Registry {
    std::vector<Entry> named;
    std::unordered_map<std::type_index, ComponentTypes::Factory> byType;
    Registry() {
        named.push_back({"Transform", typeid(Transform), [] { return std::unique_ptr<Component>(std::make_unique<Transform>()); },
                         [](const Component* c) { return dynamic_cast<const Transform*>(c) != nullptr; }});
        byType.emplace(typeid(Transform), named.back().factory);
    }
};

Registry& R() {
    // Built on first use, so a registration made from another static initialiser finds it ready.
    static Registry r;
    return r;
}

const Entry* FindByName(std::string_view name) {
    for (auto& e : R().named)
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace

void ComponentTypes::Add(std::string name, std::type_index type, Factory factory,
                         std::function<bool(const Component*)> isInstance) {
    auto& r = R();
    // Copied here because the factory is moved into the named entry below.
    r.byType.insert_or_assign(type, factory);
    for (auto& e : r.named)
        if (e.name == name) {
            // The replaced entry's old type stays in byType, so its live components can still be
            // copied.
            e = Entry{std::move(name), type, std::move(factory), std::move(isInstance)};
            return;
        }
    r.named.push_back(Entry{std::move(name), type, std::move(factory), std::move(isInstance)});
}

void ComponentTypes::RememberType(std::type_index type, Factory factory) {
    // Keeps a factory that is already there.
    R().byType.try_emplace(type, std::move(factory));
}

bool ComponentTypes::IsRegistered(std::string_view name) { return FindByName(name) != nullptr; }

std::unique_ptr<Component> ComponentTypes::Create(std::string_view name) {
    const Entry* e = FindByName(name);
    return e ? e->factory() : nullptr;
}

std::unique_ptr<Component> ComponentTypes::CreateSameType(const Component& c) {
    auto& r = R();
    auto it = r.byType.find(typeid(c));
    return it == r.byType.end() ? nullptr : it->second();
}

std::string_view ComponentTypes::NameOf(const Component& c) {
    std::type_index t = typeid(c);
    // With two names for one type, the earlier entry wins.
    for (auto& e : R().named)
        if (e.type == t) return e.name;
    return {};
}

bool ComponentTypes::Is(const Component* c, std::string_view name) {
    const Entry* e = FindByName(name);
    return c && e && e->isInstance(c);
}

}  // namespace engine
