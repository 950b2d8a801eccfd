/*
 * Moves a clip and any number of one-shots along in time and hands each frame's stretch to
 * AudioMixer. The control methods only change the state (playing_, paused_, time_, timeSet_) and
 * report events; the sound itself is mixed in Advance, which Update calls with the unscaled frame
 * time. Anything started or resumed in a frame is stamped with that frame's number, and Advance
 * leaves it alone until the number changes.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Log.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/FieldIo.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// Zero gain does not stop playback: a muted source still advances and ends on time.
float Gain(const AudioSource& s) {
    if (s.mute || !AudioListener::AnyActive()) return 0.0f;
    return std::clamp(s.volume, 0.0f, 1.0f) * AudioListener::volume();
}

}  // namespace

void RegisterAudioComponents() {
    ComponentTypes::Register<AudioSource>("AudioSource");
    ComponentTypes::Register<AudioListener>("AudioListener");
}

void AudioSource::SetClip(AudioClipPtr clip) {
    if (clip == clip_) return;
    // Stops before the swap so that the Stop event names the old clip. This also clears the
    // one-shots and a position set earlier, so call SetTime after SetClip.
    Stop();
    clip_ = std::move(clip);
}

void AudioSource::Play() {
    if (!clip_) return;
    if (!IsActiveAndEnabled()) {
        Log::Warning("audio: cannot play " + clip_->name() + " on the inactive source " + Name());
        return;
    }
    if (paused_) {
        UnPause();
        return;
    }
    // With a 2 s clip, SetTime(1.5) on a stopped source starts at 1.5, while SetTime(2) starts at
    // 0. A clip that ran to its end has no timeSet_, so it starts over, as does one that is still
    // playing.
    if (!timeSet_ || time_ >= clip_->length()) time_ = 0.0f;
    timeSet_ = false;
    playing_ = true;
    startFrame_ = Time::FrameCount();
    AudioMixer::Report({AudioEventKind::Start, clip_->name(), Name(), Time::UnscaledTime(), time_, Gain(*this)});
}

// Reports before resetting, while time_ still holds the position reached. A clip that already
// ended gets no Stop event, and one-shots are dropped without an End.
void AudioSource::Stop() {
    if ((playing_ || paused_) && clip_)
        AudioMixer::Report({AudioEventKind::Stop, clip_->name(), Name(), Time::UnscaledTime(), time_, Gain(*this)});
    playing_ = paused_ = timeSet_ = false;
    time_ = 0.0f;
    oneShots_.clear();
}

void AudioSource::Pause() {
    if (!isPlaying()) return;
    // playing_ stays true underneath, which is what lets UnPause carry on. One-shots are not held
    // back.
    paused_ = true;
    AudioMixer::Report({AudioEventKind::Pause, clip_->name(), Name(), Time::UnscaledTime(), time_, Gain(*this)});
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    startFrame_ = Time::FrameCount();
    AudioMixer::Report({AudioEventKind::Resume, clip_->name(), Name(), Time::UnscaledTime(), time_, Gain(*this)});
}

void AudioSource::PlayOneShot(AudioClipPtr clip, float volumeScale) {
    if (!clip) return;
    if (!IsActiveAndEnabled()) {
        Log::Warning("audio: cannot play " + clip->name() + " on the inactive source " + Name());
        return;
    }
    float scale = std::clamp(volumeScale, 0.0f, 1.0f);
    // Must precede the push, which moves `clip` away. Only the scale is stored; the source's own
    // gain is read anew in each Advance.
    AudioMixer::Report({AudioEventKind::OneShot, clip->name(), Name(), Time::UnscaledTime(), 0.0f, Gain(*this) * scale});
    oneShots_.push_back(OneShot{std::move(clip), scale, 0.0f, Time::FrameCount()});
}

void AudioSource::SetTime(float seconds) {
    // Without a clip the range is 0..0, so the position becomes 0.
    float len = clip_ ? clip_->length() : 0.0f;
    time_ = std::clamp(seconds, 0.0f, len);
    // A paused source still has playing_ set and needs no flag: UnPause goes on from time_ as it
    // is.
    if (!playing_) timeSet_ = true;
}

int AudioSource::timeSamples() const {
    return clip_ ? static_cast<int>(std::floor(time_ * clip_->frequency())) : 0;
}

void AudioSource::OnEnable() {
    // Applies to each enabling, not just the first, because OnDisable has stopped the source.
    if (playOnAwake && clip_ && !playing_) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Update() { Advance(Time::UnscaledDeltaTime()); }

void AudioSource::Advance(float dt) {
    if (AudioListener::pause() || dt <= 0) return;
    // A pitch of 0 or less holds the position still; it does not play backwards.
    const float rate = pitch > 0 ? pitch : 0.0f;
    const std::int64_t frame = Time::FrameCount();
    const float gain = Gain(*this);
    if (isPlaying() && clip_ && startFrame_ != frame) {
        const float len = clip_->length();
        // Mixed before time_ moves, as the mixer needs the position where this stretch begins.
        AudioMixer::Mix(clip_, time_, dt, rate, gain, loop);
        time_ += dt * rate;
        if (time_ >= len) {
            // At 1.9 s of a 2 s clip, a step of 0.5 gives 2.4 and wraps to 0.4. Several wraps in
            // one step report a single Loop. A looping clip of length 0 ends instead, since fmod
            // by 0 is not a number.
            if (loop && len > 0) {
                time_ = std::fmod(time_, len);
                AudioMixer::Report({AudioEventKind::Loop, clip_->name(), Name(), Time::UnscaledTime(), time_, gain});
            } else {
                time_ = len;
                playing_ = false;
                AudioMixer::Report({AudioEventKind::End, clip_->name(), Name(), Time::UnscaledTime(), time_, gain});
            }
        }
    }
    for (auto it = oneShots_.begin(); it != oneShots_.end();) {
        if (it->startFrame == frame) {
            ++it;
            continue;
        }
        AudioMixer::Mix(it->clip, it->time, dt, rate, gain * it->volume, false);
        it->time += dt * rate;
        if (it->time >= it->clip->length()) {
            AudioMixer::Report({AudioEventKind::End, it->clip->name(), Name(), Time::UnscaledTime(), it->clip->length(),
                                gain * it->volume});
            // erase returns the next element, so only the other branches advance the iterator.
            it = oneShots_.erase(it);
        } else {
            ++it;
        }
    }
}

void AudioSource::Fields(FieldIo& io) {
    io("loop", loop);
    io("mute", mute);
    io("playOnAwake", playOnAwake);
    io("volume", volume);
    io("pitch", pitch);
    auto& data = io.Data();
    if (io.Writing()) {
        if (clip_) {
            data["clip"] = nlohmann::json::object();
            data["clip"]["$clip"] = clip_->id();
        } else {
            data["clip"] = nullptr;
        }
        return;
    }
    // A missing key or a value of another shape leaves the current clip in place; only an explicit
    // null clears it.
    auto it = data.find("clip");
    if (it == data.end()) return;
    if (it->is_object() && it->contains("$clip") && (*it)["$clip"].is_number_integer())
        clip_ = AudioClip::Find((*it)["$clip"].get<int>());
    else if (it->is_string())
        clip_ = AudioClip::FindByName(it->get<std::string>());
    else if (it->is_null())
        clip_.reset();
}

}  // namespace engine
