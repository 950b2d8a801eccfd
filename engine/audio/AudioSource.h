#pragma once
// Plays a clip on its scene object. Playback advances with the frame loop in
// unscaled time (the time scale does not slow sound), by pitch, from the
// frame after Play; AudioListener::pause freezes it. Every start, stop and
// end is reported to AudioMixer, which tests read and which can record a
// WAVE file of the mix. No sound device is needed.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    const AudioClipPtr& clip() const { return clip_; }
    // Setting another clip stops the source.
    void SetClip(AudioClipPtr clip);

    // From the start, or from where Pause left it, or from a time set while stopped.
    void Play();
    void Stop();     // back to 0
    void Pause();    // keeps the position
    void UnPause();
    // Over whatever plays; neither the clip, the position nor isPlaying change.
    void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f);

    // The clip is sounding (not paused, not stopped, not finished); one-shots aside.
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    int oneShotsPlaying() const { return static_cast<int>(oneShots_.size()); }
    // Position in seconds. A clip that played to its end stays at its length.
    float time() const { return time_; }
    void SetTime(float seconds);
    int timeSamples() const;

    bool loop = false;
    bool mute = false;
    bool playOnAwake = true;
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // > 0

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Fields(FieldIo& io) override;

private:
    struct OneShot {
        AudioClipPtr clip;
        float volume = 1.0f;
        float time = 0.0f;
        std::int64_t startFrame = 0;
    };
    void Advance(float dt);

    AudioClipPtr clip_;
    bool playing_ = false;
    bool paused_ = false;
    bool timeSet_ = false;
    float time_ = 0.0f;
    std::int64_t startFrame_ = -1;
    std::vector<OneShot> oneShots_;
};

// Registers AudioSource and AudioListener by name for templates.
void RegisterAudioComponents();

}  // namespace engine
