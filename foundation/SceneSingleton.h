#pragma once
// Scene component with one instance found or made on demand: Instance()
// returns the stored component while it lives, else the first active T in
// the loaded scenes, else a new object named after T's short type name
// carrying a new T. Not kept across scene loads; a second T goes unnoticed.
// Main thread only.
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "foundation/SingletonTypeName.h"

namespace qorvi::Common {

namespace detail {
template <class T>
T* FindOrCreateComponent(engine::Handle<T>& stored) {
    if (T* live = stored.Get()) return live;
    T* found = engine::FindObjectOfType<T>();
    if (!found) found = engine::SceneObject::Create(ShortTypeName<T>())->template AddComponent<T>();
    stored = found;
    return found;
}
}  // namespace detail

template <class T>
class SceneSingleton : public engine::Component {
public:
    static T* Instance() { return detail::FindOrCreateComponent(_instance); }

private:
    static inline engine::Handle<T> _instance;
};

}  // namespace qorvi::Common
