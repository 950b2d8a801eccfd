/*
 * Keeps one process-wide list of handlers and matches messages against it by object and method
 * name. Post hops to the main thread and ends in Deliver. The list has no lock, so the rest must
 * stay on the main thread.
 */
#include "engine/host/HostReceiver.h"

#include <exception>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"

namespace engine {
namespace {

// The handle turns false once the component is gone, and Prune then removes the entry. key is
// compared, not dereferenced.
struct Entry {
    Handle<Component> owner;
    Component* key = nullptr;  // for Unregister, also after the owner is gone
    std::string method;
    HostReceiver::Handler handler;
};

std::vector<Entry>& Entries() {
    static auto* entries = new std::vector<Entry>();
    return *entries;
}

void Prune() {
    auto& e = Entries();
    std::erase_if(e, [](const Entry& x) { return !x.owner; });
}

}  // namespace

void HostReceiver::Register(Component* owner, std::string method, Handler handler) {
    // Incomplete registrations are ignored without a log entry. Registering the same method twice
    // adds two entries, and both run.
    if (!owner || method.empty() || !handler) return;
    Prune();
    Entries().push_back(Entry{Handle<Component>(owner), owner, std::move(method), std::move(handler)});
}

void HostReceiver::Unregister(Component* owner) {
    std::erase_if(Entries(), [&](const Entry& x) { return x.key == owner; });
}

void HostReceiver::Unregister(Component* owner, std::string_view method) {
    std::erase_if(Entries(), [&](const Entry& x) { return x.key == owner && x.method == method; });
}

void HostReceiver::Post(HostMessage message) {
    MainThread::Post([m = std::move(message)] { Deliver(m); });
}

bool HostReceiver::Deliver(const HostMessage& message) {
    Prune();
    SceneObject* target = SceneObject::Find(message.object);
    if (!target) {
        Log::Warning("host: no object \"" + message.object + "\" for " + message.method + "; message dropped");
        return false;
    }
    // Copy first: a handler may register, unregister or destroy receivers.
    std::vector<Entry> matching;
    for (auto& e : Entries()) {
        Component* c = e.owner.Get();
        if (c && c->Owner() == target && e.method == message.method) matching.push_back(e);
    }
    if (matching.empty()) {
        Log::Warning("host: \"" + message.object + "\" has no method " + message.method + "; message dropped");
        return false;
    }
    for (auto& e : matching) {
        // An earlier handler may have destroyed this one's component. A handler that was merely
        // unregistered meanwhile still runs, because it is in the copy.
        if (!e.owner) continue;
        try {
            e.handler(message.arg);
        } catch (const std::exception& ex) {
            // A throwing handler does not stop the ones after it, and the message still counts as
            // delivered.
            Log::Error("host: " + message.object + "." + message.method + " failed: " + ex.what());
        } catch (...) {
            Log::Error("host: " + message.object + "." + message.method + " failed");
        }
    }
    return true;
}

void HostReceiver::Clear() { Entries().clear(); }

}  // namespace engine
