/*
 * Decodes small MP3 and Ogg Vorbis fixtures from memory and checks the resulting clip's format,
 * exact sample count and loudness. Lossy codecs do not return the original samples, so loudness is
 * compared as a root mean square within a tolerance, while lengths must match exactly. Input that
 * is not of the decoder's format has to give an empty result together with an error text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/audio/Mp3Decoder.h"
#include "engine/audio/VorbisDecoder.h"
#include "engine/audio/WaveFile.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

// A file that cannot be opened gives an empty vector and no error, which is why the first MP3 test
// asserts that its bytes are not empty.
Bytes Fixture(const std::string& name) {
    std::ifstream in(std::string(GS_SOURCE_DIR) + "/tests/engine/audio/data/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Root mean square of one channel, or 0 for a clip without samples, which avoids dividing by zero.
// It does not depend on phase, so a small shift from the codec hardly changes it.
double Rms(const engine::AudioClip& clip, int channel) {
    double sum = 0;
    for (int i = 0; i < clip.samples(); ++i) sum += clip.Sample(i, channel) * clip.Sample(i, channel);
    return clip.samples() ? std::sqrt(sum / clip.samples()) : 0.0;
}

}  // namespace

// The fixtures hold a 0.5 s tone at 22050 Hz (11025 samples), amplitude 0.5.
TEST(Mp3Decoder, MonoBytesGiveAClipOfTheRightLength) {
    Bytes mp3 = Fixture("tone-mono-22050.mp3");
    ASSERT_FALSE(mp3.empty());
    std::string error;
    auto clip = engine::Mp3Decoder::DecodeToClip(mp3, "tone", &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name(), "tone");
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_EQ(clip->samples(), 11025);  // encoder delay and padding removed
    EXPECT_NEAR(clip->length(), 0.5f, 1e-6f);
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354.
    EXPECT_NEAR(Rms(*clip, 0), 0.5 / std::sqrt(2.0), 0.05);
}

TEST(Mp3Decoder, StereoKeepsBothChannelsAndConvertsToAWavImage) {
    Bytes mp3 = Fixture("tone-left-22050.mp3");
    auto pcm = engine::Mp3Decoder::Decode(mp3);
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->channels, 2);
    // Frames() counts both channels together: 11025 frames here are 22050 single samples.
    EXPECT_EQ(pcm->Frames(), 11025);
    auto clip = engine::Mp3Decoder::DecodeToClip(mp3, "s");
    ASSERT_TRUE(clip);
    // The tone is on the left alone. A decoder that mixed or swapped the channels would raise the
    // right side above 0.02.
    EXPECT_GT(Rms(*clip, 0), 0.3);
    EXPECT_LT(Rms(*clip, 1), 0.02);

    Bytes wav = engine::Mp3Decoder::DecodeToWav(mp3);
    auto w = engine::WaveFile::Read(wav);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->format.bitsPerSample, 16);
    EXPECT_EQ(w->format.channels, 2);
    EXPECT_EQ(w->format.sampleRate, 22050);
    EXPECT_EQ(w->Frames(), 11025);
}

TEST(Mp3Decoder, RefusesBytesWithoutMpegFrames) {
    std::string error;
    // No bytes, zeros without a frame header, and a valid file of the other format.
    for (const Bytes& bad : {Bytes{}, Bytes(4000, 0), Fixture("tone-mono-22050.ogg")}) {
        EXPECT_FALSE(engine::Mp3Decoder::Decode(bad, &error));
        EXPECT_FALSE(error.empty());
        // DecodeToWav takes no error argument here; an empty vector is its sign of failure.
        EXPECT_TRUE(engine::Mp3Decoder::DecodeToWav(bad).empty());
    }
}

TEST(VorbisDecoder, DecodesFromMemory) {
    std::string error;
    auto clip = engine::VorbisDecoder::DecodeToClip(Fixture("tone-mono-22050.ogg"), "ogg", &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_EQ(clip->samples(), 11025);
    EXPECT_NEAR(Rms(*clip, 0), 0.5 / std::sqrt(2.0), 0.05);
}

TEST(VorbisDecoder, RefusesOtherBytesAndTruncatedHeaders) {
    Bytes ogg = Fixture("tone-mono-22050.ogg");
    std::string error;
    // The first 60 bytes begin as a valid Ogg stream but are too few to hold the three headers
    // that Vorbis needs before audio.
    for (const Bytes& bad : {Bytes{}, Fixture("tone-mono-22050.mp3"), Bytes(ogg.begin(), ogg.begin() + 60)}) {
        EXPECT_FALSE(engine::VorbisDecoder::DecodeToClip(bad, "x", &error));
        EXPECT_FALSE(error.empty());
    }
}
