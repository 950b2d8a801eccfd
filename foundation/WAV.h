#pragma once
// Left and right float samples of a 16-bit PCM WAVE file image. The header
// fields read are the channel count (low byte at offset 22) and the sample
// rate (offset 24); the chunks from offset 12 are walked to "data", and
// every byte from there to the end of the array is sample data, read as
// signed 16-bit whatever the header says. Every read is checked against the
// array: a short image, a walk that runs off the end without finding "data",
// or sample bytes that are not whole frames raise std::out_of_range.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qorvi::Util {

class WAV {
public:
    explicit WAV(std::span<const std::uint8_t> wav);
    virtual ~WAV() = default;

    // Samples of the first channel (all samples unless the file has two channels).
    std::vector<float> LeftChannel;
    // Samples of the second channel of a two-channel file; none otherwise.
    std::optional<std::vector<float>> RightChannel;
    int ChannelCount = 0;
    int SampleCount = 0;
    int Frequency = 0;

    // Little-endian signed 16-bit value / 32768.
    static float bytesToFloat(std::uint8_t firstByte, std::uint8_t secondByte);
    // Four little-endian bytes at `offset`; std::out_of_range past the end.
    static int bytesToInt(std::span<const std::uint8_t> bytes, std::size_t offset);

    // "[WAV: LeftChannel=float[], RightChannel=, ChannelCount=1, ...]": the
    // channels by their type name, not their samples.
    virtual std::string ToString() const;
};

}  // namespace qorvi::Util
