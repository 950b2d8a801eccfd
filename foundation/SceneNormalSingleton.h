#pragma once
// Same behaviour as SceneSingleton, with its own stored instance per T.
#include "foundation/SceneSingleton.h"

namespace qorvi::Common {

template <class T>
class SceneNormalSingleton : public engine::Component {
public:
    static T* Instance() { return detail::FindOrCreateComponent(_instance); }

private:
    static inline engine::Handle<T> _instance;
};

}  // namespace qorvi::Common
