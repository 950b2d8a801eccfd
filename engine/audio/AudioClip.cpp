/*
 * Makes clips and keeps a registry in which a live one can be found by id or name. Both factories
 * check their sizes first, then register the new clip and fill it. The registry holds weak
 * references, so it does not keep clips alive; its mutex does not cover the samples. Frame
 * positions become indexes into the interleaved data when multiplied by the channel count.
 */
#include "engine/audio/AudioClip.h"

#include <atomic>
#include <map>
#include <mutex>

namespace engine {
namespace {

std::mutex gClipsMutex;
std::map<int, std::weak_ptr<AudioClip>>& Clips() {
    static auto* clips = new std::map<int, std::weak_ptr<AudioClip>>();
    return *clips;
}
std::atomic<int> gNextId{1};

}  // namespace

AudioClip::AudioClip() : id_(gNextId++) {}

std::shared_ptr<AudioClip> AudioClip::Track(AudioClip* raw) {
    std::shared_ptr<AudioClip> clip(raw);
    std::lock_guard lock(gClipsMutex);
    auto& clips = Clips();
    // Dead entries are swept only when a clip is registered; until then a lookup may meet one and
    // gets null from lock().
    for (auto it = clips.begin(); it != clips.end();) it = it->second.expired() ? clips.erase(it) : std::next(it);
    clips[clip->id_] = clip;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Find(int id) {
    std::lock_guard lock(gClipsMutex);
    auto it = Clips().find(id);
    return it == Clips().end() ? nullptr : it->second.lock();
}

std::shared_ptr<AudioClip> AudioClip::FindByName(const std::string& name) {
    std::lock_guard lock(gClipsMutex);
    // The map is ordered by rising id, so among equal names the clip made earliest wins.
    for (auto& [id, weak] : Clips())
        if (auto c = weak.lock(); c && c->name_ == name) return c;
    return nullptr;
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency,
                                             bool /*stream*/) {
    if (lengthSamples < 0 || channels < 1 || channels > 16 || frequency <= 0) return nullptr;
    auto clip = Track(new AudioClip());
    clip->name_ = std::move(name);
    clip->channels_ = channels;
    clip->frequency_ = frequency;
    clip->samples_ = lengthSamples;
    clip->data_.assign(static_cast<std::size_t>(lengthSamples) * channels, 0.0f);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> interleaved, int channels,
                                                  int frequency) {
    if (channels < 1 || channels > 16 || frequency <= 0) return nullptr;
    // Seven values in two channels give 3 frames, and the resize below cuts the data to 6. The
    // count must also fit the int in samples_.
    std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
    if (frames > static_cast<std::size_t>(INT32_MAX)) return nullptr;
    interleaved.resize(frames * channels);
    auto clip = Track(new AudioClip());
    clip->name_ = std::move(name);
    clip->channels_ = channels;
    clip->frequency_ = frequency;
    clip->samples_ = static_cast<int>(frames);
    clip->data_ = std::move(interleaved);
    return clip;
}

bool AudioClip::GetData(std::span<float> data, int offsetSamples) const {
    if (data_.empty() || offsetSamples < 0 || offsetSamples >= samples_) return false;
    // With 4 stereo frames and offset 3, reading starts at index 6 and returns to 0 after two
    // values; a span longer than the clip repeats it.
    std::size_t at = static_cast<std::size_t>(offsetSamples) * channels_;
    for (auto& v : data) {
        v = data_[at];
        if (++at == data_.size()) at = 0;
    }
    return true;
}

bool AudioClip::SetData(std::span<const float> data, int offsetSamples) {
    if (data_.empty() || offsetSamples < 0 || offsetSamples >= samples_) return false;
    std::size_t at = static_cast<std::size_t>(offsetSamples) * channels_;
    // When more values come than the clip holds, later ones overwrite earlier ones.
    for (float v : data) {
        data_[at] = v;
        if (++at == data_.size()) at = 0;
    }
    return true;
}

float AudioClip::Sample(int frame, int channel) const {
    if (frame < 0 || frame >= samples_ || channel < 0 || channel >= channels_) return 0.0f;
    return data_[static_cast<std::size_t>(frame) * channels_ + channel];
}

}  // namespace engine
