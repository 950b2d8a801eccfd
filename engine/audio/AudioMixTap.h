#pragma once
// Hears every Mix call the sources make, on the main thread, as it is made:
// the output device takes each frame's sound from here for its own thread.
#include "engine/audio/AudioClip.h"

namespace engine {

class AudioMixTap {
public:
    virtual ~AudioMixTap() = default;
    // The arguments of AudioMixer::Mix (the window ends at the current unscaled time).
    virtual void Mix(const AudioClipPtr& clip, float from, float dt, float pitch, float gain, bool loop) = 0;
};

}  // namespace engine
