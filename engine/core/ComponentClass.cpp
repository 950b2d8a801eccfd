/*
 * Keeps one ComponentClass per C++ type in a registry behind a mutex, numbered from 0 in the order
 * they are first met. A type enters either through Define, with its known hooks, or through
 * OfInstance, which assumes every hook until Define corrects it.
 */
#include "engine/core/ComponentClass.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "engine/core/Component.h"

namespace engine {
namespace {

struct Classes {
    std::mutex mutex;
    // Held by pointer so that references already handed out survive a rehash.
    std::unordered_map<std::type_index, std::unique_ptr<ComponentClass>> byType;
    std::unordered_map<const ComponentClass*, bool> guessed;  // made from an instance: every hook assumed
    std::uint32_t next = 0;
};

Classes& C() {
    static Classes c;
    return c;
}

}  // namespace

const ComponentClass& ComponentClass::Define(std::type_index type, std::uint8_t hooks) {
    auto& c = C();
    std::lock_guard lock(c.mutex);
    auto it = c.byType.find(type);
    if (it != c.byType.end()) {
        // Met through an instance first: now the real hooks are known.
        if (c.guessed.erase(it->second.get())) it->second->hooks_ = hooks;
        return *it->second;
    }
    auto made = std::make_unique<ComponentClass>(c.next++, hooks);
    const ComponentClass& k = *made;
    c.byType.emplace(type, std::move(made));
    return k;
}

const ComponentClass& ComponentClass::OfInstance(const Component& component) {
    auto& c = C();
    std::lock_guard lock(c.mutex);
    const std::type_index type = typeid(component);
    auto it = c.byType.find(type);
    if (it != c.byType.end()) return *it->second;
    auto made = std::make_unique<ComponentClass>(c.next++, kHookAll);
    const ComponentClass& k = *made;
    c.guessed.emplace(&k, true);
    c.byType.emplace(type, std::move(made));
    return k;
}

bool ComponentClass::Remember(std::uint32_t want, bool is) const {
    // Asking about id 5 when the table has 2 entries grows it to 6 and leaves 2 to 4 at -1, still
    // unasked.
    if (isA_.size() <= want) isA_.resize(want + 1, -1);
    isA_[want] = is ? 1 : 0;
    return is;
}

}  // namespace engine
