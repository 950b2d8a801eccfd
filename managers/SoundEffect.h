#pragma once
// Short sound effects; each is the file "<name>.wav" in the packaged folder "SoundEffects".
#include "foundation/Reflection.h"

namespace qorvi::Manager {

enum class SoundEffect {
    KeyPress = 0, Open = 1, Close = 2, Right = 3, Succeed = 4, Exception = 5, Error = 6, Welcome = 7,
    Farewell = 8, PassLevel = 9, Fail = 10, TryAgain = 11, Star0 = 12, Star1 = 13, Star2 = 14, Star3 = 15
};
GS_ENUM(SoundEffect, "com.qorvi.Manager.SoundEffect", KeyPress, Open, Close, Right, Succeed, Exception, Error, Welcome,
        Farewell, PassLevel, Fail, TryAgain, Star0, Star1, Star2, Star3)

}  // namespace qorvi::Manager
