#pragma once
// Named pools of scene objects copied from one prototype, each with a fixed
// capacity. Waiting objects sit deactivated under the root "PoolManagerRoot".
// Taking from an empty pool makes a new copy (logged); returning to a full or
// unknown pool destroys the object at once. An object returned under
// "name-suffix" goes back to the pool "name" when that pool exists.
//
//   auto& pools = PoolManager::Instance();
//   pools.CreatePool("bullet", 2, prototype);
//   engine::SceneObject* b = pools["bullet"];   // take
//   pools["bullet"] = b;                        // give back
//
// Only the creation of the instance is locked; everything else is main thread.
// Other pool managers with the same behaviour derive from this class and keep
// an instance of their own.
#include <atomic>
#include <map>
#include <mutex>
#include <stack>
#include <string>
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"

namespace qorvi::Manager {

class PoolManager {
public:
    static PoolManager& Instance();

    // Reads as a take, assigns as a return.
    class ItemRef {
    public:
        operator engine::SceneObject*() const { return owner_.Take(name_); }
        ItemRef& operator=(engine::SceneObject* value) {
            owner_.Return(name_, value);
            return *this;
        }

    private:
        friend class PoolManager;
        ItemRef(PoolManager& owner, std::string name) : owner_(owner), name_(std::move(name)) {}
        PoolManager& owner_;
        std::string name_;
    };

    // Creates (or recreates, emptying the old one first) the pool `name`.
    void CreatePool(const std::string& name, int size, engine::SceneObject* obj);
    template <class T>
        requires std::is_base_of_v<engine::Component, T>
    void CreatePool(const std::string& name, int size, T* obj) {
        CreatePool(name, size, obj ? obj->Owner() : nullptr);
    }
    bool HasPool(const std::string& name) const;
    ItemRef Item(const std::string& name) { return ItemRef(*this, name); }
    ItemRef operator[](const std::string& name) { return Item(name); }
    // Take: null for an unknown pool.
    engine::SceneObject* Take(const std::string& name);
    // Return: into the pool, or destroyed at once.
    void Return(const std::string& name, engine::SceneObject* value);
    // Destroys the objects waiting in the pool; the pool stays. Unknown names do nothing.
    void ClearPool(const std::string& name);
    // Destroys every waiting object and every prototype; the pools stay registered.
    void Clear();
    engine::SceneObject* GetPoolRootObject();

    // Objects waiting in the pool (0 for an unknown one).
    int WaitingCount(const std::string& name) const;

    virtual ~PoolManager() = default;

protected:
    PoolManager() = default;
    PoolManager(const PoolManager&) = delete;
    PoolManager& operator=(const PoolManager&) = delete;

    // How the take log names this manager's class.
    virtual const char* LogName() const { return "PoolManager"; }

private:
    void Park(engine::SceneObject* obj);

    engine::Handle<engine::SceneObject> _rootObject;
    static inline std::mutex Lock;
    std::map<std::string, std::stack<engine::Handle<engine::SceneObject>>> _stackDict;
    std::map<std::string, engine::Handle<engine::SceneObject>> _objDict;
    std::map<std::string, int> _sizeDict;
    static inline std::atomic<PoolManager*> _instance{nullptr};
};

}  // namespace qorvi::Manager
