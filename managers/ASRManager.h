#pragma once
// Speech-recognition manager: a single instance with nothing in it yet.
#include "foundation/Singleton.h"

namespace qorvi::Manager {

class ASRManager : public qorvi::Common::Singleton<ASRManager> {
    friend class qorvi::Common::Singleton<ASRManager>;

protected:
    ASRManager() = default;
};

}  // namespace qorvi::Manager
