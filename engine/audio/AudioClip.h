#pragma once
// Sound held as float samples (interleaved by channel, each in -1..1).
// Clips are shared assets: sources, caches and packages hold them through
// std::shared_ptr.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    // Null when a size is out of range (channels 1..16, frequency > 0,
    // lengthSamples >= 0). `stream` is kept for callers that pass it; the
    // samples are always held in memory.
    static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency,
                                             bool stream = false);
    // A clip holding these interleaved samples (trailing partial frame dropped).
    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<float> interleaved, int channels,
                                                  int frequency);

    // Unique per clip; lets templates and copies refer to a live clip.
    int id() const { return id_; }
    // A live clip by id, or by name (the first one made with that name).
    static std::shared_ptr<AudioClip> Find(int id);
    static std::shared_ptr<AudioClip> FindByName(const std::string& name);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    int samples() const { return samples_; }  // per channel
    float length() const { return frequency_ > 0 ? static_cast<float>(samples_) / frequency_ : 0.0f; }

    // Copies data.size() values starting at frame offsetSamples, wrapping
    // round to the start past the end. False when the clip is empty or the
    // offset lies outside it.
    bool GetData(std::span<float> data, int offsetSamples) const;
    bool SetData(std::span<const float> data, int offsetSamples);

    const std::vector<float>& data() const { return data_; }
    // The value at a frame and channel (0 outside).
    float Sample(int frame, int channel) const;

private:
    AudioClip();
    static std::shared_ptr<AudioClip> Track(AudioClip* clip);
    int id_ = 0;
    std::string name_;
    int channels_ = 1;
    int frequency_ = 44100;
    int samples_ = 0;
    std::vector<float> data_;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace engine
