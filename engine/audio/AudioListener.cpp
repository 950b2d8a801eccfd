/*
 * Holds the global pause flag, volume and count of enabled listeners in atomics, so they can be
 * read without a lock.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>
#include <atomic>

namespace engine {
namespace {

std::atomic<bool> gPause{false};
std::atomic<float> gVolume{1.0f};
std::atomic<int> gActive{0};

}  // namespace

bool AudioListener::pause() { return gPause.load(); }
void AudioListener::SetPause(bool paused) { gPause = paused; }
float AudioListener::volume() { return gVolume.load(); }
void AudioListener::SetVolume(float volume) { gVolume = std::clamp(volume, 0.0f, 1.0f); }
bool AudioListener::AnyActive() { return gActive.load() > 0; }

// The active count is left alone, because it must match the OnDisable calls still to come.
void AudioListener::Reset() {
    gPause = false;
    gVolume = 1.0f;
}

void AudioListener::OnEnable() { ++gActive; }
void AudioListener::OnDisable() { --gActive; }

}  // namespace engine
