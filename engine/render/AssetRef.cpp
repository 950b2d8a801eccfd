/*
 * Lets JSON point at live assets through integer ids kept in one process-wide table. Store hands
 * out an id or finds the earlier one by address, and Resolve turns it back into a shared pointer,
 * or passes a string name to the installed resolver. The table holds weak pointers, so a reference
 * alone does not keep its asset alive.
 */
#include "engine/render/AssetRef.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "engine/app/Log.h"

namespace engine {

namespace {

struct Entry {
    std::weak_ptr<void> asset;
    std::type_index type;
};

struct Table {
    std::unordered_map<int, Entry> byId;
    std::unordered_map<const void*, int> byPointer;
    int next = 1;
    std::size_t sweepAt = 256;
    AssetRef::NamedResolver resolver;

    void Sweep() {
        auto dead = [this](int id) {
            auto e = byId.find(id);
            return e == byId.end() || e->second.asset.expired();
        };
        for (auto it = byPointer.begin(); it != byPointer.end();) it = dead(it->second) ? byPointer.erase(it) : std::next(it);
        for (auto it = byId.begin(); it != byId.end();) it = it->second.asset.expired() ? byId.erase(it) : std::next(it);
        // Doubling spreads the cost of sweeping: 300 entries left set the next sweep at 600, while
        // 100 left set it at 256.
        sweepAt = std::max<std::size_t>(256, byId.size() * 2);
    }
};

Table& T() {
    static Table t;
    return t;
}

}  // namespace

void AssetRef::SetNamedResolver(NamedResolver resolver) { T().resolver = std::move(resolver); }

int AssetRef::Store(std::shared_ptr<void> asset, std::type_index type) {
    auto& t = T();
    if (auto it = t.byPointer.find(asset.get()); it != t.byPointer.end()) {
        auto e = t.byId.find(it->second);
        // A freed asset's address can be taken by a new one, so a matching pointer counts only
        // while its entry is alive and of the same type.
        if (e != t.byId.end() && !e->second.asset.expired() && e->second.type == type) return it->second;
    }
    if (t.byId.size() >= t.sweepAt) t.Sweep();
    const int id = t.next++;
    t.byPointer[asset.get()] = id;
    t.byId.insert_or_assign(id, Entry{asset, type});
    return id;
}

std::shared_ptr<void> AssetRef::Resolve(const nlohmann::json& ref, std::type_index type) {
    if (!ref.is_object()) return nullptr;
    auto a = ref.find("$asset");
    if (a == ref.end()) return nullptr;
    auto& t = T();
    if (a->is_number_integer()) {
        auto it = t.byId.find(a->get<int>());
        // Read casts the result without a check of its own, so this type test is what makes the
        // cast valid; a named resolver must likewise return the type asked for.
        if (it == t.byId.end() || it->second.type != type) return nullptr;
        return it->second.asset.lock();
    }
    if (a->is_string()) {
        const std::string package = ref.value("$package", std::string());
        if (!t.resolver) {
            Log::Warning("asset \"" + a->get<std::string>() + "\": no package layer to load it from");
            return nullptr;
        }
        auto found = t.resolver(package, a->get<std::string>(), type);
        if (!found) Log::Warning("asset \"" + a->get<std::string>() + "\" not found in package \"" + package + "\"");
        return found;
    }
    return nullptr;
}

std::size_t AssetRef::liveCount() {
    std::size_t n = 0;
    for (const auto& [id, e] : T().byId)
        if (!e.asset.expired()) ++n;
    return n;
}

}  // namespace engine
