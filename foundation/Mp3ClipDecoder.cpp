/*
 * Carries decoded MP3 samples through an in-memory WAVE image into a clip. FromMp3Data decodes,
 * has AudioMemStream build the image, and takes the sample count, rate and samples for the clip
 * from the WAV parsed out of it.
 */
#include "foundation/Mp3ClipDecoder.h"

#include <stdexcept>
#include <string>

#include "engine/app/Log.h"
#include "engine/audio/WaveFile.h"
#include "foundation/WAV.h"

namespace qorvi::Util {

std::vector<std::uint8_t> Mp3ClipDecoder::AudioMemStream(const engine::Pcm16& waveStream) {
    engine::WaveFormat format;
    format.formatCode = engine::WaveFormat::Pcm;
    format.channels = waveStream.channels;
    format.sampleRate = waveStream.frequency;
    format.bitsPerSample = 16;
    std::vector<std::uint8_t> pcm(waveStream.samples.size() * 2);
    for (std::size_t i = 0; i < waveStream.samples.size(); ++i) {
        // Converted to unsigned so the shift yields the plain high byte. WAVE stores the low byte
        // first: -2 is 0xFFFE and is written as FE, FF.
        const auto v = static_cast<std::uint16_t>(waveStream.samples[i]);
        pcm[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
        pcm[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    return engine::WaveFile::Write(format, pcm);
}

engine::AudioClipPtr Mp3ClipDecoder::FromMp3Data(std::span<const std::uint8_t> data) {
    std::string error;
    auto pcm = engine::Mp3Decoder::Decode(data, &error);
    if (!pcm) throw std::runtime_error("Mp3ClipDecoder: " + error);
    const std::vector<std::uint8_t> image = AudioMemStream(*pcm);
    WAV wav(image);
    engine::Log::Info(wav.ToString());
    // The channel count is fixed at 1 because only LeftChannel is copied in.
    auto clip = engine::AudioClip::Create("testSound", wav.SampleCount, 1, wav.Frequency, false);
    if (!clip) throw std::runtime_error("Mp3ClipDecoder: cannot make a clip of " + wav.ToString());
    clip->SetData(wav.LeftChannel, 0);
    return clip;
}

}  // namespace qorvi::Util
