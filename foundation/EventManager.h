#pragma once
// The process-wide publish/subscribe bus. Listeners register under a key
// (a text, or an enumeration value whose key is "<full type name>_<member>")
// and are called in registration order with the sender's parameter array.
// Listeners compare by identity (Delegate.h): a freshly made
// MakeDelegate(this, &Car::SetPoint) unregisters the one registered before.
//
// A listener may unregister itself, or any other, while a send runs: removed
// listeners are skipped for the rest of that pass and the pass goes on;
// listeners added during the pass are called in it. A listener registered
// with an owner object is removed when that object is destroyed (each
// owner-bound registration adds its own removal to the owner's destroy
// chain; the owner's other destroy actions still run).
// Main thread only; no lock.
#include <any>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/SceneObject.h"
#include "foundation/Delegate.h"
#include "foundation/Reflection.h"
#include "foundation/Singleton.h"

namespace qorvi::Manager {

class EventManager : public qorvi::Common::Singleton<EventManager> {
public:
    using Param = std::vector<std::any>;
    using OnEvent = qorvi::Delegate<void(const Param& param)>;

    class ListenerWrap {
    public:
        // False when an equal listener is already in the list.
        bool Add(const OnEvent& listener);
        void Remove(const OnEvent& listener);
        void RemoveAll();
        bool Fire(const Param& param);
        // Listeners still registered.
        std::size_t Count() const;
        // True when `listener` is the one listener still registered.
        bool IsOnly(const OnEvent& listener) const;

    private:
        struct Node {
            OnEvent listener;
            bool removed = false;
        };
        void Compact();
        std::list<Node> mEventList;
        int firing_ = 0;
        bool hasRemoved_ = false;
    };

    EventManager();

    bool Register(std::string_view key, const OnEvent& onEvent, engine::SceneObject* owner = nullptr);
    void UnRegister(std::string_view key, const OnEvent& onEvent);
    void UnRegister(std::string_view key);
    bool Send(std::string_view key, const Param& param = {});
    void RecycledAllEvent();

    template <refl::Enum E>
    bool Register(E key, const OnEvent& onEvent, engine::SceneObject* owner = nullptr) {
        return Register(std::string_view(refl::EnumKey(key)), onEvent, owner);
    }
    template <refl::Enum E>
    void UnRegister(E key, const OnEvent& onEvent) {
        UnRegister(std::string_view(refl::EnumKey(key)), onEvent);
    }
    template <refl::Enum E>
    void UnRegister(E key) {
        UnRegister(std::string_view(refl::EnumKey(key)));
    }
    template <refl::Enum E>
    bool Send(E key, const Param& param = {}) {
        return Send(std::string_view(refl::EnumKey(key)), param);
    }

    // Listeners registered under the key (0 when the key is absent).
    std::size_t ListenerCount(std::string_view key) const;
    bool HasKey(std::string_view key) const;
    // True when `listener` is the one listener registered under the key.
    bool IsOnlyListener(std::string_view key, const OnEvent& listener) const;
    // Counts every registration and removal under any key, so a sender that
    // keeps what it learnt about a key's listeners knows when to look again.
    std::uint64_t Changes() const { return changes_; }

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // Shared so that a send in progress keeps its list even when a listener
    // removes the whole key.
    std::unordered_map<std::string, std::shared_ptr<ListenerWrap>, KeyHash, std::equal_to<>> mAllListenerMap;
    std::uint64_t changes_ = 0;
};

}  // namespace qorvi::Manager
