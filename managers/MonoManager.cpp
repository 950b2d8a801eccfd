/*
 * Implements the subscriber lists and ties the host's frame callbacks to them. mutex_ guards the
 * list_ pointer, not the calls: a published list is not changed again, so readers can walk it
 * without the lock.
 */
#include "managers/MonoManager.h"

#include <algorithm>

namespace qorvi::Manager {

std::shared_ptr<const MonoEvent::List> MonoEvent::Snapshot() const {
    std::lock_guard lock(mutex_);
    return list_;
}

int MonoEvent::Add(Callback callback) {
    // The counter is atomic, so ids stay distinct although this runs before the lock.
    int id = ++lastId_;
    auto entry = std::make_shared<const Callback>(std::move(callback));
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*list_);
    next->push_back({id, std::move(entry)});
    list_ = std::move(next);
    return id;
}

void MonoEvent::Remove(int id) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*list_);
    std::erase_if(*next, [id](const Entry& e) { return e.id == id; });
    list_ = std::move(next);
}

void MonoEvent::Clear() {
    std::lock_guard lock(mutex_);
    list_ = std::make_shared<List>();
}

int MonoEvent::Count() const { return static_cast<int>(Snapshot()->size()); }

// No lock is held during the calls, so a callback may itself Add or Remove; a subscriber removed
// meanwhile still runs in this pass.
void MonoEvent::Invoke() const {
    auto list = Snapshot();
    for (const Entry& e : *list)
        if (e.callback && *e.callback) (*e.callback)();
}

void MonoManager::Update() { OnUpdate.Invoke(); }

void MonoManager::FixedUpdate() { OnFixUpdate.Invoke(); }

void MonoManager::LateUpdate() { OnLateUpdate.Invoke(); }

void MonoManager::OnDisable() {
    OnUpdate.Clear();
    OnFixUpdate.Clear();
    OnLateUpdate.Clear();
}

}  // namespace qorvi::Manager
