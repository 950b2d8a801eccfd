/*
 * Builds WAV images byte by byte and checks how they are parsed into float channels, then checks
 * the MP3 path that decodes to PCM, wraps it as a WAV image and parses it back into a clip. The
 * small writers at the top nest: number writers fill a chunk, chunks fill a whole image, and the
 * refusal cases then cut or patch such an image. Expected samples are signed 16-bit values divided
 * by 32768.
 */
#include "foundation/WAV.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/Log.h"
#include "engine/audio/Mp3Decoder.h"
#include "foundation/Mp3ClipDecoder.h"

using qorvi::Util::Mp3ClipDecoder;
using qorvi::Util::WAV;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Appends the lowest byte first, as RIFF numbers are stored: 22050 is 0x5622 and becomes 22 56 00
// 00.
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The size is passed apart from the body, so a header need not match its content. The id must have
// at least four characters; exactly four are copied, without a terminator.
void Chunk(Bytes& b, const char* id, const Bytes& body, std::uint32_t size) {
    b.insert(b.end(), id, id + 4);
    Put32(b, size);
    b.insert(b.end(), body.begin(), body.end());
}
// Gives the 16-byte PCM format body. Any positive `extra` adds one two-byte zero field, making 18
// bytes whatever its value.
Bytes Fmt(int channels, std::uint32_t rate, int extra = 0) {
    Bytes f;
    Put16(f, 1);
    Put16(f, static_cast<std::uint16_t>(channels));
    Put32(f, rate);
    // Bytes per second, then bytes per frame, both for two-byte samples: stereo at 44100 gives
    // 176400 and 4.
    Put32(f, rate * channels * 2);
    Put16(f, static_cast<std::uint16_t>(channels * 2));
    Put16(f, 16);
    if (extra > 0) Put16(f, 0);
    return f;
}
// RIFF header, a "fmt " chunk, optional chunks, then "data" with `samples`.
Bytes Wave(int channels, std::uint32_t rate, const Bytes& samples, int fmtExtra = 0, const Bytes& before = {},
           const Bytes& after = {}) {
    Bytes b{'R', 'I', 'F', 'F'};
    // The RIFF size stays zero, so the tests that parse this image pass only if the parser does
    // not depend on it.
    Put32(b, 0);
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    const Bytes fmt = Fmt(channels, rate, fmtExtra);
    Chunk(b, "fmt ", fmt, static_cast<std::uint32_t>(fmt.size()));
    b.insert(b.end(), before.begin(), before.end());
    Chunk(b, "data", samples, static_cast<std::uint32_t>(samples.size()));
    b.insert(b.end(), after.begin(), after.end());
    return b;
}

// A file that cannot be opened gives an empty vector, not an error, so callers must check for that
// first.
Bytes Fixture(const std::string& name) {
    std::ifstream in(std::string(GS_SOURCE_DIR) + "/tests/engine/audio/data/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(WavParse, MonoSamplesAreSigned16BitOver32768) {
    // The pairs are 0x8000 = -32768 and 0x7FFF = 32767, the two ends of the range. Only the
    // negative end reaches a full 1.0 in size.
    const Bytes wav = Wave(1, 22050, {0x00, 0x80, 0xFF, 0x7F});
    ASSERT_EQ(wav.size(), 48u);  // 44-byte header + 4 data bytes
    WAV w(wav);
    EXPECT_EQ(w.ChannelCount, 1);
    EXPECT_EQ(w.Frequency, 22050);
    EXPECT_EQ(w.SampleCount, 2);
    ASSERT_EQ(w.LeftChannel.size(), 2u);
    EXPECT_FLOAT_EQ(w.LeftChannel[0], -1.0f);
    EXPECT_FLOAT_EQ(w.LeftChannel[1], 32767.0f / 32768.0f);
    EXPECT_FALSE(w.RightChannel.has_value());
}

TEST(WavParse, StereoFramesSplitIntoLeftThenRight) {
    // frames (L, R): (0x0100, 0xFFFF), (0x4000, 0xC000)
    WAV w(Wave(2, 44100, {0x00, 0x01, 0xFF, 0xFF, 0x00, 0x40, 0x00, 0xC0}));
    EXPECT_EQ(w.SampleCount, 2);
    ASSERT_TRUE(w.RightChannel.has_value());
    // Left is 0x0100 = 256 and 0x4000 = 16384, which is half of 32768. On the right 0xFFFF is -1
    // and 0xC000 is -16384.
    EXPECT_EQ(w.LeftChannel, (std::vector<float>{256.0f / 32768, 0.5f}));
    EXPECT_EQ(*w.RightChannel, (std::vector<float>{-1.0f / 32768, -0.5f}));
}

struct LayoutCase {
    const char* what;
    Bytes wav;
    int sampleCount;
    float last;  // the last left sample
};
class WavLayout : public testing::TestWithParam<LayoutCase> {};
TEST_P(WavLayout, FindsTheSamples) {
    WAV w(GetParam().wav);
    EXPECT_EQ(w.SampleCount, GetParam().sampleCount);
    ASSERT_FALSE(w.LeftChannel.empty());
    EXPECT_FLOAT_EQ(w.LeftChannel.back(), GetParam().last);
}
INSTANTIATE_TEST_SUITE_P(
    Walk, WavLayout,
    testing::Values(
        // an 18-byte "fmt " chunk (with the extra-size field) is stepped over
        LayoutCase{"fmt18", Wave(1, 8000, {0x00, 0x40}, 2), 1, 0.5f},
        // an odd-sized chunk is stepped over without a pad byte
        LayoutCase{"oddChunk", Wave(1, 8000, {0x00, 0x40}, 0, {'j', 'u', 'n', 'k', 3, 0, 0, 0, 1, 2, 3}), 1, 0.5f},
        // a chunk after "data" is read as samples: 8 header bytes + 2 body bytes = 5 more samples
        LayoutCase{"after", Wave(1, 8000, {0x00, 0x40}, 0, {}, {'L', 'I', 'S', 'T', 2, 0, 0, 0, 0x00, 0xC0}), 6,
                   -0.5f},
        // three channels are one interleaved channel
        LayoutCase{"threeChannels", Wave(3, 8000, {0, 0, 0, 0, 0x00, 0x40}), 3, 0.5f}),
    [](const auto& info) { return std::string(info.param.what); });

Bytes Truncated(Bytes b, std::size_t n) {
    b.resize(n);
    return b;
}
// Overwrites the "fmt " size in place. It sits at offset 16, after the 12-byte RIFF header and the
// four-byte id; the body itself keeps its 16 bytes.
Bytes WithFmtSize(std::uint32_t size) {
    Bytes b = Wave(1, 8000, {0, 0});
    for (int i = 0; i < 4; ++i) b[16 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return b;
}

struct RefusedCase {
    const char* what;
    Bytes wav;
};
class WavRefused : public testing::TestWithParam<RefusedCase> {};
TEST_P(WavRefused, RaisesOutOfRange) { EXPECT_THROW(WAV{GetParam().wav}, std::out_of_range); }
// The cuts follow the 44-byte layout: the rate fills bytes 24 to 27, so 27 bytes lose its last
// one, and 40 bytes end between the "data" id and its size. Half frames are 3 bytes where mono
// needs 2 each, and 6 where stereo needs 4.
INSTANTIATE_TEST_SUITE_P(
    Short, WavRefused,
    testing::Values(RefusedCase{"empty", {}}, RefusedCase{"endsBeforeRate", Truncated(Wave(1, 8000, {0, 0}), 27)},
                    // 36 bytes: header and "fmt " only, the walk runs off the end
                    RefusedCase{"noData", Truncated(Wave(1, 8000, {0, 0}), 36)},
                    RefusedCase{"dataHeaderCut", Truncated(Wave(1, 8000, {0, 0}), 40)},
                    RefusedCase{"monoHalfFrame", Wave(1, 8000, {0, 0, 0})},
                    RefusedCase{"stereoHalfFrame", Wave(2, 8000, {0, 0, 0, 0, 0, 0})},
                    // sizes that a signed 32-bit walk would turn backwards or wrap
                    RefusedCase{"hugeChunk", WithFmtSize(0xFFFFFFFFu)},
                    RefusedCase{"negativeAsSigned", WithFmtSize(0x80000000u)}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(WavParse, BytesToIntIsLittleEndianAndChecked) {
    const Bytes b{0x78, 0x56, 0x34, 0x12, 0xFF};
    EXPECT_EQ(WAV::bytesToInt(b, 0), 0x12345678);
    EXPECT_EQ(WAV::bytesToInt(Bytes{0xFF, 0xFF, 0xFF, 0xFF}, 0), -1);
    // Offset 2 would need bytes 2 to 5 of a five-byte array.
    EXPECT_THROW(WAV::bytesToInt(b, 2), std::out_of_range);
    // Adding 4 to this offset wraps round to 2, so a check written as offset + 4 <= size would let
    // it through.
    EXPECT_THROW(WAV::bytesToInt(b, SIZE_MAX - 1), std::out_of_range);
}

TEST(WavParse, TextNamesTheChannelsByTypeAndTheNumbers) {
    // An absent right channel prints as nothing after the equals sign, while a present one prints
    // its type.
    EXPECT_EQ(WAV(Wave(1, 8000, {0, 0})).ToString(),
              "[WAV: LeftChannel=float[], RightChannel=, ChannelCount=1, SampleCount=1, Frequency=8000]");
    EXPECT_EQ(WAV(Wave(2, 44100, {0, 0, 0, 0})).ToString(),
              "[WAV: LeftChannel=float[], RightChannel=float[], ChannelCount=2, SampleCount=1, Frequency=44100]");
}

TEST(Mp3Clip, WaveImageOfPcmParsesBackToTheSameSamples) {
    // The samples are interleaved, so left is -32768 and 0, right is 32767 and 16384. Four samples
    // of two bytes make the 8 data bytes after the 44-byte header.
    engine::Pcm16 pcm{2, 16000, {-32768, 32767, 0, 16384}};
    const Bytes image = Mp3ClipDecoder::AudioMemStream(pcm);
    ASSERT_EQ(image.size(), 44u + 8u);
    EXPECT_EQ(WAV::bytesToInt(image, 4), static_cast<int>(image.size() - 8));  // final RIFF size
    WAV w(image);
    EXPECT_EQ(w.Frequency, 16000);
    EXPECT_EQ(w.LeftChannel, (std::vector<float>{-1.0f, 0.0f}));
    EXPECT_EQ(*w.RightChannel, (std::vector<float>{32767.0f / 32768, 0.5f}));
}

TEST(Mp3Clip, StereoMp3GivesOneChannelOfItsLeftSamples) {
    engine::Log::SetStderr(false);
    const Bytes mp3 = Fixture("tone-left-22050.mp3");
    ASSERT_FALSE(mp3.empty());
    // A separate decode of the same bytes serves as the reference for the clip's samples below.
    auto pcm = engine::Mp3Decoder::Decode(mp3);
    ASSERT_TRUE(pcm);
    ASSERT_EQ(pcm->channels, 2);

    // The capture has to start before the conversion, because the parsed WAV's text is logged
    // during that call.
    engine::LogCapture log;
    auto clip = Mp3ClipDecoder::FromMp3Data(mp3);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "testSound");
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 22050);
    ASSERT_EQ(clip->samples(), pcm->Frames());
    float peak = 0;
    for (int i = 0; i < pcm->Frames(); ++i) {
        // In interleaved stereo the left sample of frame i is at 2 * i; the right one at 2 * i + 1
        // must not reach the clip.
        ASSERT_FLOAT_EQ(clip->Sample(i, 0), pcm->samples[static_cast<std::size_t>(2 * i)] / 32768.0f) << i;
        peak = std::max(peak, std::abs(clip->Sample(i, 0)));
    }
    // Without this, a reference whose left channel is silent would pass the comparison too.
    EXPECT_GT(peak, 0.1f);  // the tone, not the silent right channel
    EXPECT_TRUE(log.Contains("[WAV: LeftChannel=float[], RightChannel=float[], ChannelCount=2"));
    engine::Log::SetStderr(true);
}

TEST(Mp3Clip, UndecodableBytesRaise) {
    // Neither empty input nor a run of 0x55 holds an MP3 frame sync, which needs a 0xFF byte.
    EXPECT_THROW(Mp3ClipDecoder::FromMp3Data(Bytes{}), std::runtime_error);
    EXPECT_THROW(Mp3ClipDecoder::FromMp3Data(Bytes(64, 0x55)), std::runtime_error);
}

}  // namespace
