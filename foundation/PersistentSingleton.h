#pragma once
// Scene component with exactly one instance that survives scene loads. The
// first T created becomes the instance (its Init runs); a later one logs
// "<object name>Varnok Tips: already has one" and destroys its own object.
// Destroying the instance's object runs UnInit and clears the store. After
// the application-quit notice Instance() only returns what it has.
// Subclasses put their set-up in Init and tear-down in UnInit. Main thread.
#include <string>

#include "engine/app/Log.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "foundation/SingletonTypeName.h"

template <class T>
class PersistentSingleton : public engine::Component {
public:
    static T* Instance() {
        if (sIsShuttingDown) return mInstance.Get();
        if (!mInstance.Get()) {
            T* found = engine::FindObjectOfType<T>();
            if (found) {
                mInstance = found;
            } else {
                // Awake of the new component stores it and runs Init.
                engine::SceneObject::Create(qorvi::Common::detail::ShortTypeName<T>())->template AddComponent<T>();
            }
            if (!mInstance.Get()) {
                engine::Log::Error("Problem during the creation of " + qorvi::Common::detail::FullTypeName<T>());
                return nullptr;
            }
            engine::SceneManager::DontDestroyOnLoad(mInstance->Owner());
        }
        return mInstance.Get();
    }

    static bool IsExist() { return mInstance.Get() != nullptr; }

    static void Destroy() {
        T* live = mInstance.Get();
        if (!live) return;
        mInstance.Reset();
        static_cast<PersistentSingleton*>(live)->UnInit();
        engine::Object::Destroy(live->Owner());
    }

    // Tests: forget the quit notice.
    static void ResetShutdownForTests() { sIsShuttingDown = false; }

protected:
    virtual void Init() {}
    virtual void UnInit() {}

    void Awake() final {
        if (!mInstance.Get()) {
            mInstance = static_cast<T*>(this);
            Init();
            return;
        }
        engine::Log::Error(Owner()->Name() + "Varnok Tips: already has one");
        engine::Object::Destroy(Owner());
    }
    void OnDestroy() override {
        if (mInstance.Get() == static_cast<T*>(this)) {
            mInstance.Reset();
            UnInit();
        }
    }
    void OnApplicationQuit() override { sIsShuttingDown = true; }

private:
    static inline engine::Handle<T> mInstance;
    static inline bool sIsShuttingDown = false;
};
