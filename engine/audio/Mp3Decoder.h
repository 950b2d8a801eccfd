#pragma once
// MPEG audio (layer 1/2/3) from bytes in memory, through libmpg123.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

struct Pcm16 {
    int channels = 0;
    int frequency = 0;
    std::vector<std::int16_t> samples;  // interleaved
    int Frames() const { return channels > 0 ? static_cast<int>(samples.size() / channels) : 0; }
};

class Mp3Decoder {
public:
    // 16-bit PCM at the stream's own rate and channel count. Nothing (and the
    // reason in error) when the bytes hold no decodable MPEG audio.
    static std::optional<Pcm16> Decode(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
    // The decoded PCM as a canonical 16-bit WAVE image.
    static std::vector<std::uint8_t> DecodeToWav(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
    static std::shared_ptr<AudioClip> DecodeToClip(std::span<const std::uint8_t> bytes, const std::string& name,
                                                   std::string* error = nullptr);
};

}  // namespace engine
