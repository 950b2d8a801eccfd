#pragma once
// RIFF WAVE reader and canonical writer. The reader checks every offset and
// length against the buffer: a short, truncated or inconsistent stream is
// refused with a reason, never read past its end.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

struct WaveFormat {
    static constexpr int Pcm = 1;
    static constexpr int IeeeFloat = 3;
    static constexpr int Extensible = 0xFFFE;

    int formatCode = Pcm;  // after resolving an extensible header's sub-format
    int channels = 1;
    int sampleRate = 44100;
    int bitsPerSample = 16;
    int BlockAlign() const { return channels * (bitsPerSample / 8); }
};

class WaveFile {
public:
    WaveFormat format;
    std::vector<std::uint8_t> data;  // the "data" chunk's sample bytes, interleaved

    int Frames() const { return format.BlockAlign() > 0 ? static_cast<int>(data.size() / format.BlockAlign()) : 0; }

    // Reads PCM 8 (unsigned), 16, 24 and 32-bit integer, and 32-bit float
    // (format code 3, or an extensible header naming either). Chunks are
    // walked to "fmt " and "data" whatever lies between them.
    static std::optional<WaveFile> Read(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

    // A canonical stream: RIFF header, a 16-byte "fmt " chunk, then "data".
    static std::vector<std::uint8_t> Write(const WaveFormat& format, std::span<const std::uint8_t> sampleBytes);
    // Float samples (interleaved) encoded at the format's depth, clamped to -1..1.
    static std::vector<std::uint8_t> WriteSamples(const WaveFormat& format, std::span<const float> samples);
    // Read, then Write again canonically (empty when the input is refused).
    static std::vector<std::uint8_t> Rewrite(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

    // Samples as floats: 8-bit as (b - 128) / 128, n-bit integers divided by
    // 2^(n-1), floats as they are.
    std::vector<float> Samples() const;
    std::shared_ptr<AudioClip> ToClip(const std::string& name) const;
    static std::vector<std::uint8_t> FromClip(const AudioClip& clip, int bitsPerSample = 16);
};

}  // namespace engine
