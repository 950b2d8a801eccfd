#pragma once
// MP3 bytes to a single-channel audio clip: decoded to 16-bit PCM, wrapped
// in a WAVE image, parsed by WAV, and the first channel copied into a new
// clip named "testSound". A two-channel MP3 gives its left channel only.
// Creates a clip: call on the main thread.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mp3Decoder.h"

namespace qorvi::Util {

class Mp3ClipDecoder {
public:
    // Bytes the decoder cannot read raise std::runtime_error with its reason.
    static engine::AudioClipPtr FromMp3Data(std::span<const std::uint8_t> data);
    // A complete RIFF WAVE image of the PCM: header with the final sizes, then the samples.
    static std::vector<std::uint8_t> AudioMemStream(const engine::Pcm16& waveStream);
};

}  // namespace qorvi::Util
