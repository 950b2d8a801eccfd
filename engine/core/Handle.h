#pragma once
// Weak handle to an engine object: reads as empty once the object is gone.
// Objects are owned by their scene (or parent); everything else keeps one of
// these and checks it before use.
#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

// Shared between an object and every handle to it; cleared when it dies.
struct ObjectLife {
    std::atomic<bool> alive{true};
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    // From a live object (implicit so `Handle<SceneObject> h = obj;` reads well).
    Handle(T* object) {
        if (object) {
            life_ = object->Life();
            ptr_ = object;
        }
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Handle(const Handle<U>& other) : life_(other.life_), ptr_(other.ptr_) {}

    // The object, or nullptr once it is destroyed.
    T* Get() const { return life_ && life_->alive.load(std::memory_order_acquire) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsAlive() const { return Get() != nullptr; }
    void Reset() {
        life_.reset();
        ptr_ = nullptr;
    }

    // Downcast; empty when the object is not a U (or is gone).
    template <class U>
    Handle<U> As() const {
        Handle<U> h;
        if (auto* p = dynamic_cast<U*>(Get())) h = Handle<U>(p);
        return h;
    }

    // Same object (two empty handles are equal; a dead handle equals nullptr).
    friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Handle& a, std::nullptr_t) { return a.Get() == nullptr; }
    friend bool operator==(const Handle& a, const T* b) { return a.Get() == b; }

private:
    template <class U>
    friend class Handle;
    std::shared_ptr<const ObjectLife> life_;
    T* ptr_ = nullptr;
};

// Handle to `object` with its own type: `[self = engine::Weak(this)]`.
template <class T>
Handle<T> Weak(T* object) {
    return Handle<T>(object);
}

}  // namespace engine
