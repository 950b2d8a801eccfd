/*
 * Keeps one shared listener list per key and walks it in place when that key is sent. Because the
 * walk is live, removal during a pass only marks nodes, and the outermost pass erases them when it
 * ends. Register and both UnRegister forms edit the lists and raise a change counter; owner-bound
 * registrations come back through UnRegister when the owner is destroyed.
 */
#include "foundation/EventManager.h"

#include "engine/app/Log.h"
#include "foundation/LifecycleEventListener.h"

namespace qorvi::Manager {

bool EventManager::ListenerWrap::Add(const OnEvent& listener) {
    // Marked nodes don't count as duplicates, so a listener removed and added again during a pass
    // gets a new node at the end and is still reached by that pass.
    for (const auto& n : mEventList)
        if (!n.removed && n.listener == listener) return false;
    mEventList.push_back({listener, false});
    return true;
}

void EventManager::ListenerWrap::Remove(const OnEvent& listener) {
    for (auto it = mEventList.begin(); it != mEventList.end(); ++it) {
        if (it->removed || !(it->listener == listener)) continue;
        if (firing_ > 0) {
            it->removed = true;  // a pass may stand on this node; erased once it is over
            hasRemoved_ = true;
        } else {
            mEventList.erase(it);
        }
        return;
    }
}

void EventManager::ListenerWrap::RemoveAll() {
    if (firing_ > 0) {
        for (auto& n : mEventList) n.removed = true;
        hasRemoved_ = true;
    } else {
        mEventList.clear();
    }
}

bool EventManager::ListenerWrap::Fire(const Param& param) {
    // Sends of one key can nest: a listener sending it again takes the count from 1 to 2, and the
    // inner pass leaves marked nodes in place because the outer one may stand on them. An
    // exception skips the remaining listeners but still lowers the count, otherwise later removals
    // would only ever be marked.
    ++firing_;
    try {
        for (auto it = mEventList.begin(); it != mEventList.end(); ++it) {
            if (!it->removed) it->listener(param);
        }
    } catch (...) {
        if (--firing_ == 0) Compact();
        throw;
    }
    if (--firing_ == 0) Compact();
    return true;
}

bool EventManager::ListenerWrap::IsOnly(const OnEvent& listener) const {
    const Node* only = nullptr;
    for (const auto& node : mEventList) {
        if (node.removed) continue;
        if (only) return false;
        only = &node;
    }
    return only && only->listener == listener;
}

std::size_t EventManager::ListenerWrap::Count() const {
    std::size_t n = 0;
    for (const auto& node : mEventList) n += node.removed ? 0 : 1;
    return n;
}

void EventManager::ListenerWrap::Compact() {
    if (!hasRemoved_) return;
    mEventList.remove_if([](const Node& n) { return n.removed; });
    hasRemoved_ = false;
}

EventManager::EventManager() { mAllListenerMap.reserve(50); }

bool EventManager::Register(std::string_view key, const OnEvent& onEvent, engine::SceneObject* owner) {
    auto found = mAllListenerMap.find(key);
    if (found == mAllListenerMap.end())
        found = mAllListenerMap.emplace(std::string(key), std::make_shared<ListenerWrap>()).first;
    if (!found->second->Add(onEvent)) {
        engine::Log::Warning("Already Register Same Event:" + std::string(key));
        return false;
    }
    ++changes_;
    if (owner && owner->IsAlive()) {
        // One removal per owner-bound registration, appended to whatever the
        // owner already runs on destruction.
        std::string k(key);
        // Key and listener are captured by value, since the caller's may be gone by then; a copied
        // listener keeps its identity, so UnRegister still finds it.
        qorvi::Util::LifecycleEventListener::Get(owner)->onDestroy +=
            [k, onEvent] { EventManager::Instance().UnRegister(k, onEvent); };
    }
    return true;
}

// The key stays mapped even when its last listener goes, so HasKey and Send still return true for
// it.
void EventManager::UnRegister(std::string_view key, const OnEvent& onEvent) {
    auto found = mAllListenerMap.find(key);
    if (found == mAllListenerMap.end()) return;
    found->second->Remove(onEvent);
    ++changes_;
}

void EventManager::UnRegister(std::string_view key) {
    auto found = mAllListenerMap.find(key);
    if (found == mAllListenerMap.end()) return;
    // A running pass holds its own reference to the list, so erasing the key alone would let it
    // call the remaining listeners; marking them first stops that.
    found->second->RemoveAll();
    mAllListenerMap.erase(found);
    ++changes_;
}

bool EventManager::Send(std::string_view key, const Param& param) {
    auto found = mAllListenerMap.find(key);
    if (found == mAllListenerMap.end()) return false;
    std::shared_ptr<ListenerWrap> wrap = found->second;
    return wrap->Fire(param);
}

void EventManager::RecycledAllEvent() {
    for (auto& [key, wrap] : mAllListenerMap) wrap->RemoveAll();
    mAllListenerMap.clear();
    ++changes_;
}

std::size_t EventManager::ListenerCount(std::string_view key) const {
    auto found = mAllListenerMap.find(key);
    return found == mAllListenerMap.end() ? 0 : found->second->Count();
}

bool EventManager::HasKey(std::string_view key) const { return mAllListenerMap.contains(key); }

bool EventManager::IsOnlyListener(std::string_view key, const OnEvent& listener) const {
    auto found = mAllListenerMap.find(key);
    return found != mAllListenerMap.end() && found->second->IsOnly(listener);
}

}  // namespace qorvi::Manager
