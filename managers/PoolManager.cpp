/*
 * Keeps three maps under the same pool names: the stack of waiting objects, the prototype and the
 * capacity. CreatePool fills them together, Take pops the stack or copies the prototype, and
 * Return pushes back until the capacity is reached. The maps hold handles, so an object destroyed
 * elsewhere reads as null when looked up. A name needs CreatePool first, because Take gives null
 * for an unknown one.
 */
#include "managers/PoolManager.h"

#include "engine/app/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Transform.h"

namespace qorvi::Manager {

// The acquire load pairs with the release store, so a thread that sees the pointer also sees the
// finished object. The second check under the lock stops two first callers from each building an
// instance.
PoolManager& PoolManager::Instance() {
    PoolManager* p = _instance.load(std::memory_order_acquire);
    if (!p) {
        std::lock_guard lock(Lock);
        p = _instance.load(std::memory_order_relaxed);
        if (!p) {
            p = new PoolManager();
            _instance.store(p, std::memory_order_release);
        }
    }
    return *p;
}

engine::SceneObject* PoolManager::GetPoolRootObject() {
    if (auto* root = _rootObject.Get()) return root;
    engine::SceneObject* root = engine::SceneObject::Create("PoolManagerRoot");
    _rootObject = root;
    return root;
}

void PoolManager::Park(engine::SceneObject* obj) {
    obj->SetActive(false);
    obj->GetTransform()->SetParent(GetPoolRootObject()->GetTransform(), false);
}

// The prototype itself is parked, so it leaves its old parent. A null prototype still registers
// the pool, which can then only hand out objects that were returned to it.
void PoolManager::CreatePool(const std::string& name, int size, engine::SceneObject* obj) {
    if (HasPool(name)) ClearPool(name);
    if (size < 0) size = 0;
    _stackDict[name] = {};
    _sizeDict[name] = size;
    _objDict[name] = obj;
    if (!obj) return;
    Park(obj);
    auto& stack = _stackDict[name];
    for (int i = 0; i < size; ++i) {
        engine::SceneObject* copy = engine::Instantiate(obj);
        if (!copy) continue;
        copy->SetName(name);
        Park(copy);
        stack.push(copy);
    }
}

bool PoolManager::HasPool(const std::string& name) const { return _stackDict.contains(name); }

int PoolManager::WaitingCount(const std::string& name) const {
    auto it = _stackDict.find(name);
    return it == _stackDict.end() ? 0 : static_cast<int>(it->second.size());
}

engine::SceneObject* PoolManager::Take(const std::string& name) {
    auto it = _stackDict.find(name);
    if (it == _stackDict.end()) return nullptr;
    auto& stack = it->second;
    while (!stack.empty()) {
        engine::Handle<engine::SceneObject> h = stack.top();
        stack.pop();
        // Something else may have destroyed a waiting object (its scene went).
        if (auto* obj = h.Get()) {
            obj->SetActive(true);
            return obj;
        }
    }
    // Copies made here are not counted against the capacity. With size 2, a third Take still gets
    // an object, and once two are back the third Return destroys its object because 2 < 2 fails.
    engine::Log::Info(std::string(LogName()) + " get [" + name + "] left count 0 / " +
                      std::to_string(_sizeDict[name]));
    engine::SceneObject* proto = _objDict[name].Get();
    if (!proto) return nullptr;
    engine::SceneObject* copy = engine::Instantiate(proto);
    if (!copy) return nullptr;
    copy->GetTransform()->SetParent(GetPoolRootObject()->GetTransform(), true);
    copy->SetActive(true);
    copy->SetName(name);
    return copy;
}

void PoolManager::Return(const std::string& name, engine::SceneObject* value) {
    if (!value) return;
    std::string poolName = name;
    // The cut is at the first dash and is tried before the full name: "a-b-c" goes to pool "a" if
    // that exists, otherwise "a-b-c" is looked up.
    if (auto dash = name.find('-'); dash != std::string::npos && HasPool(name.substr(0, dash)))
        poolName = name.substr(0, dash);
    auto it = _stackDict.find(poolName);
    if (it != _stackDict.end() && static_cast<int>(it->second.size()) < _sizeDict[poolName]) {
        value->SetActive(false);
        it->second.push(value);
        return;
    }
    engine::Object::DestroyImmediate(value);
}

void PoolManager::ClearPool(const std::string& name) {
    auto it = _stackDict.find(name);
    if (it == _stackDict.end()) return;
    auto& stack = it->second;
    while (!stack.empty()) {
        if (auto* obj = stack.top().Get()) engine::Object::DestroyImmediate(obj);
        stack.pop();
    }
}

void PoolManager::Clear() {
    // ClearPool empties a stack but keeps its map entry, so this iteration stays valid.
    for (auto& entry : _stackDict) ClearPool(entry.first);
    for (auto& entry : _objDict)
        if (auto* obj = entry.second.Get()) engine::Object::DestroyImmediate(obj);
}

}  // namespace qorvi::Manager
