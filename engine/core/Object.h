#pragma once
// Base of everything that lives in a scene and may be destroyed: scene
// objects, components and scenes. Carries the life token that handles watch.
#include <memory>
#include <string>

#include "engine/core/Handle.h"

namespace engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual const std::string& Name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    int InstanceId() const { return instanceId_; }

    // Token shared with every Handle to this object.
    const std::shared_ptr<ObjectLife>& Life() const { return life_; }
    bool IsAlive() const { return life_->alive.load(std::memory_order_acquire); }
    // Destroy() was asked and the end of the frame has not come yet.
    bool IsDestroyPending() const { return destroyPending_; }

    // Destroys at the end of the current frame (or once `delay` seconds of
    // game time have passed). Handles stay valid until then.
    static void Destroy(Object* object, float delay = 0.0f);
    // Destroys now: callbacks run and handles read empty on return. Memory
    // is released once the frame's traversal is over, so destroying objects
    // (even the caller's own) from inside a callback is safe.
    static void DestroyImmediate(Object* object);

protected:
    // Runs destruction callbacks, detaches and hands ownership to the loop.
    virtual void DestroyNow() = 0;
    void MarkDead() { life_->alive.store(false, std::memory_order_release); }

private:
    friend class Loop;
    std::string name_;
    int instanceId_;
    bool destroyPending_ = false;
    std::shared_ptr<ObjectLife> life_;
};

}  // namespace engine
