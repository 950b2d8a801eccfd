#pragma once
// The ears of the scene. The statics switch all sound off at once: pause
// freezes every source where it is (they stay "playing"), volume scales what
// the mixer records. The component marks the listening object; without an
// enabled one, sources still play but nothing is heard (recorded silent).
#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Component {
public:
    static bool pause();
    static void SetPause(bool paused);
    static float volume();  // 0..1
    static void SetVolume(float volume);
    // An enabled listener on an active object exists.
    static bool AnyActive();
    static void Reset();  // not paused, volume 1 (tests)

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
