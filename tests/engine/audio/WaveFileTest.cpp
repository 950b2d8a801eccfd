/*
 * Builds WAVE images byte by byte and checks that the reader accepts the valid ones, scales their
 * samples properly and refuses the damaged ones with a telling message. The helpers nest: Fmt
 * makes a chunk body, Chunk frames it with tag and size, and Riff wraps the chunks in the outer
 * header. Their optional arguments override a derived field so that a test can plant one
 * inconsistency. Two further tests cut a stream at each length and overwrite random bytes, to
 * check that the reader stays within its input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/audio/WaveFile.h"

using engine::WaveFile;
using engine::WaveFormat;
using Bytes = std::vector<std::uint8_t>;

namespace {

// WAVE fields are little-endian, so the low byte goes first: 0x1234 becomes 34 12.
void Put16(Bytes& b, unsigned v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); }
void Put32(Bytes& b, std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF); }
void Tag(Bytes& b, const char* t) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i])); }
// RIFF chunks start on even offsets. An odd body gets a zero byte after it, which the size field
// does not count.
void Chunk(Bytes& b, const char* tag, const Bytes& body) {
    Tag(b, tag);
    Put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
}
// Body of a "fmt " chunk. A negative extra leaves out the cbSize field and gives 16 bytes; 0 gives
// 18, and 22 gives the 40 bytes of the extensible form. A negative blockAlign means it is derived,
// as in 2 channels * 16 bits / 8 = 4.
Bytes Fmt(int code, int channels, int rate, int bits, int extra = -1, int blockAlign = -1) {
    Bytes f;
    Put16(f, code);
    Put16(f, channels);
    Put32(f, rate);
    int align = blockAlign >= 0 ? blockAlign : channels * bits / 8;
    Put32(f, rate * align);
    Put16(f, align);
    Put16(f, bits);
    if (extra >= 0) {
        Put16(f, extra);
        f.insert(f.end(), extra, 0);
    }
    return f;
}
// RIFF around the given chunks, with a correct size unless one is given.
Bytes Riff(const Bytes& chunks, long riffSize = -1) {
    Bytes b;
    Tag(b, "RIFF");
    // The RIFF size leaves out its own 8-byte header but counts the "WAVE" tag, hence the 4.
    Put32(b, riffSize >= 0 ? static_cast<std::uint32_t>(riffSize) : static_cast<std::uint32_t>(4 + chunks.size()));
    Tag(b, "WAVE");
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

}  // namespace

// For 8, 16 and 24 bits the tolerance is one quantisation step, 1 / 2^(bits - 1). Float samples
// must come back exactly.
struct DepthCase { int code; int bits; int channels; float tolerance; };
class WaveRoundTrip : public testing::TestWithParam<DepthCase> {};
TEST_P(WaveRoundTrip, WriteThenReadGivesTheSamples) {
    const auto p = GetParam();
    WaveFormat f{p.code, p.channels, 8000, p.bits};
    std::vector<float> in;
    // Odd indices are negated. In stereo this turns the right channel against the left, so swapped
    // channels would not go unnoticed.
    for (int i = 0; i < 300 * p.channels; ++i) in.push_back(0.9f * std::sin(i * 0.05f) * (i % 2 ? -1.0f : 1.0f));
    // Negative full scale, the one extreme that integer samples can hold exactly.
    in.push_back(-1.0f);
    // Stereo has 600 + 1 values so far and needs one more to complete frame 301; mono adds none.
    in.resize(in.size() + p.channels - 1, 0.25f);  // a whole last frame
    Bytes bytes = WaveFile::WriteSamples(f, in);

    ASSERT_GE(bytes.size(), 44u);
    // Offset 36 is the 12-byte RIFF header, the 8-byte chunk header and the 16-byte fmt body. The
    // 8-byte data header then brings the total to 44.
    EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0) << "canonical: data right after a 16-byte fmt";
    std::string error;
    auto w = WaveFile::Read(bytes, &error);
    ASSERT_TRUE(w) << error;
    EXPECT_EQ(w->format.formatCode, p.code);
    EXPECT_EQ(w->format.channels, p.channels);
    EXPECT_EQ(w->format.sampleRate, 8000);
    EXPECT_EQ(w->format.bitsPerSample, p.bits);
    auto out = w->Samples();
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], p.tolerance) << "sample " << i;

    auto clip = w->ToClip("c");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), static_cast<int>(in.size()) / p.channels);
    EXPECT_EQ(clip->channels(), p.channels);
    // An image that is already canonical must pass through Rewrite unchanged, byte for byte.
    EXPECT_EQ(WaveFile::Rewrite(bytes), bytes);
}
INSTANTIATE_TEST_SUITE_P(Depths, WaveRoundTrip, testing::Values(
    DepthCase{WaveFormat::Pcm, 8, 1, 1.0f / 128},
    DepthCase{WaveFormat::Pcm, 8, 2, 1.0f / 128},
    DepthCase{WaveFormat::Pcm, 16, 1, 1.0f / 32768},
    DepthCase{WaveFormat::Pcm, 16, 2, 1.0f / 32768},
    DepthCase{WaveFormat::Pcm, 24, 2, 1.0f / 8388608},
    DepthCase{WaveFormat::Pcm, 32, 1, 1e-7f},
    DepthCase{WaveFormat::IeeeFloat, 32, 2, 0.0f}));

struct ValueCase { int bits; Bytes data; std::vector<float> expected; };
class WaveValues : public testing::TestWithParam<ValueCase> {};
// Samples are divided by 2^(bits - 1), so -1 is reachable but the positive peak stays just below
// 1. In 16 bits the bytes 00 80 are -32768, giving -1, and FF 7F are 32767, giving 32767/32768.
// The 24-bit row has 9 bytes, so its chunk is also padded, and the pad must not become a sample.
TEST_P(WaveValues, ScalesEachDepth) {
    Bytes chunks;
    Chunk(chunks, "fmt ", Fmt(1, 1, 8000, GetParam().bits));
    Chunk(chunks, "data", GetParam().data);
    auto w = WaveFile::Read(Riff(chunks));
    ASSERT_TRUE(w);
    auto s = w->Samples();
    ASSERT_EQ(s.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < s.size(); ++i) EXPECT_FLOAT_EQ(s[i], GetParam().expected[i]) << i;
}
INSTANTIATE_TEST_SUITE_P(Depths, WaveValues, testing::Values(
    ValueCase{8, {0x00, 0x80, 0xFF, 0x40}, {-1.0f, 0.0f, 127.0f / 128, -0.5f}},   // unsigned, 128 is silence
    ValueCase{16, {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00}, {-1.0f, 32767.0f / 32768, 0.0f}},
    ValueCase{24, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x40}, {-1.0f, 8388607.0f / 8388608, 0.5f}},
    ValueCase{32, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0xC0}, {-1.0f, -0.5f}}));

TEST(WaveFile, WalksPastExtraChunksAndALongFmtToTheData) {
    Bytes chunks;
    Chunk(chunks, "fmt ", Fmt(1, 2, 44100, 16, 0));  // 18-byte fmt with cbSize
    // A reader that did not skip the pad byte would look for the next chunk header one byte too
    // early.
    Chunk(chunks, "LIST", Bytes{'I', 'N', 'F', 'O', 'x'});  // odd size: padded
    Chunk(chunks, "data", Bytes{1, 0, 2, 0, 3, 0, 4, 0});
    Chunk(chunks, "id3 ", Bytes{9, 9, 9, 9});  // after the data: not samples
    auto w = WaveFile::Read(Riff(chunks));
    ASSERT_TRUE(w);
    // 8 bytes at a block align of 4 (two channels of 16 bits) are 2 frames.
    EXPECT_EQ(w->Frames(), 2);
    EXPECT_EQ(w->data, (Bytes{1, 0, 2, 0, 3, 0, 4, 0}));
    // The rewrite puts "data" right after a 16-byte fmt.
    Bytes canonical = WaveFile::Rewrite(Riff(chunks));
    // The LIST and "id3 " chunks are dropped: 44 header bytes and the 8 data bytes are what
    // remains.
    ASSERT_EQ(canonical.size(), 44u + 8u);
    EXPECT_EQ(std::memcmp(canonical.data() + 36, "data", 4), 0);
}

TEST(WaveFile, ReadsExtensibleFloat) {
    Bytes fmt = Fmt(0xFFFE, 1, 8000, 32, 22);
    // The sub-format starts at offset 24, after 16 basic bytes, 2 of cbSize, 2 of valid bits and 4
    // of channel mask.
    fmt[24] = 3;  // sub-format GUID starts with the format code
    Bytes chunks;
    Chunk(chunks, "fmt ", fmt);
    float half = 0.5f;
    Bytes data(4);
    std::memcpy(data.data(), &half, 4);
    Chunk(chunks, "data", data);
    auto w = WaveFile::Read(Riff(chunks));
    ASSERT_TRUE(w);
    // The reader reports the code found in the sub-format, not 0xFFFE, so callers need not know of
    // the extensible form.
    EXPECT_EQ(w->format.formatCode, WaveFormat::IeeeFloat);
    EXPECT_EQ(w->Samples(), std::vector<float>{0.5f});
}

// The reason is a fragment that the error message must contain, so a stream refused by a different
// check fails the test.
struct BadCase { const char* name; Bytes bytes; const char* reason; };
class WaveRefused : public testing::TestWithParam<BadCase> {};
TEST_P(WaveRefused, SaysWhy) {
    std::string error;
    EXPECT_FALSE(WaveFile::Read(GetParam().bytes, &error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    EXPECT_TRUE(WaveFile::Rewrite(GetParam().bytes).empty());
}
Bytes With(std::initializer_list<std::pair<const char*, Bytes>> chunks, long riffSize = -1) {
    Bytes b;
    for (auto& [tag, body] : chunks) Chunk(b, tag, body);
    return Riff(b, riffSize);
}
// Drops the last n bytes and leaves the RIFF size as it was, so the header promises more than is
// there.
Bytes Cut(Bytes b, std::size_t n) { b.resize(b.size() - n); return b; }
// The data chunk claims 100 bytes; the file (and its RIFF size) holds 8.
Bytes LongDataChunk() {
    Bytes b = With({{"fmt ", Fmt(1, 1, 8000, 16)}, {"data", Bytes(8, 0)}});
    // Byte 40 is the low byte of the data chunk's size: 12 for the RIFF header, 24 for the fmt
    // chunk and 4 for the tag.
    b[40] = 100;
    return b;
}
// A row is built to reach one particular check. "notRiff" is long enough to pass the length test,
// "badAlign" claims 2 bytes where two 16-bit channels need 4, "12bit" states a block align of 2 so
// that the depth is what is refused, and "partialFrame" has 6 bytes where frames take 4.
INSTANTIATE_TEST_SUITE_P(Streams, WaveRefused, testing::Values(
    BadCase{"empty", {}, "shorter than a RIFF header"},
    BadCase{"notRiff", Bytes(44, 0), "not a RIFF WAVE"},
    BadCase{"truncatedData", Cut(With({{"fmt ", Fmt(1, 1, 8000, 16)}, {"data", Bytes(8, 0)}}), 2), "truncated"},
    BadCase{"chunkPastEnd", LongDataChunk(), "runs past the end"},
    BadCase{"shortFmt", With({{"fmt ", Bytes(14, 1)}, {"data", Bytes(2, 0)}}), "shorter than 16"},
    BadCase{"noData", With({{"fmt ", Fmt(1, 1, 8000, 16)}}), "no \"data\""},
    BadCase{"noFmt", With({{"LIST", Bytes(4, 0)}}), "no \"fmt \""},
    BadCase{"dataFirst", With({{"data", Bytes(2, 0)}, {"fmt ", Fmt(1, 1, 8000, 16)}}), "before \"fmt \""},
    BadCase{"badAlign", With({{"fmt ", Fmt(1, 2, 8000, 16, -1, 2)}, {"data", Bytes(4, 0)}}), "block align"},
    BadCase{"12bit", With({{"fmt ", Fmt(1, 1, 8000, 12, -1, 2)}, {"data", Bytes(4, 0)}}), "12 bits is not supported"},
    BadCase{"adpcm", With({{"fmt ", Fmt(2, 1, 8000, 4, -1, 0)}, {"data", Bytes(4, 0)}}), "format code 2"},
    BadCase{"partialFrame", With({{"fmt ", Fmt(1, 2, 8000, 16)}, {"data", Bytes(6, 0)}}), "whole number of frames"},
    BadCase{"noChannels", With({{"fmt ", Fmt(1, 0, 8000, 16)}, {"data", Bytes(4, 0)}}), "no channels"},
    BadCase{"rate0", With({{"fmt ", Fmt(1, 1, 0, 16)}, {"data", Bytes(4, 0)}}), "sample rate 0"},
    BadCase{"halfChunkHeader", Riff(Bytes{'f', 'm', 't'}), "truncated chunk header"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaveFile, EveryPrefixOfAStreamIsRefusedAndNoneIsReadPastItsEnd) {
    WaveFormat f{WaveFormat::Pcm, 2, 8000, 16};
    Bytes good = WaveFile::WriteSamples(f, std::vector<float>(16, 0.5f));
    for (std::size_t n = 0; n < good.size(); ++n) {
        // A separate vector of exactly n bytes, so reading beyond it is an access outside the
        // allocation that a memory checker can notice.
        Bytes prefix(good.begin(), good.begin() + n);
        EXPECT_FALSE(WaveFile::Read(prefix)) << n;
    }
    // Shows that the refusals above come from the cut and not from the stream itself.
    EXPECT_TRUE(WaveFile::Read(good));
}

TEST(WaveFile, RandomlyDamagedStreamsAreReadWithinBoundsOrRefused) {
    Bytes chunks;
    Chunk(chunks, "fmt ", Fmt(1, 2, 8000, 16, 0));
    Chunk(chunks, "LIST", Bytes(9, 'x'));
    Chunk(chunks, "data", Bytes(64, 0x11));
    const Bytes good = Riff(chunks);
    // A fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes b = good;
        // Overwrites one to four bytes. A hit inside the LIST body or the samples leaves the
        // structure intact, so a stream may rightly still be accepted.
        for (int k = 0, n = 1 + next() % 4; k < n; ++k) b[next() % b.size()] = static_cast<std::uint8_t>(next() >> 24);
        if (next() % 4 == 0) b.resize(next() % b.size());
        auto w = WaveFile::Read(b);
        if (!w) continue;
        ++accepted;
        // What an accepted stream must satisfy whatever its header claims: no more data than
        // input, whole frames, and one sample for each bitsPerSample / 8 bytes.
        ASSERT_LE(w->data.size(), b.size());
        ASSERT_EQ(w->data.size() % w->format.BlockAlign(), 0u);
        ASSERT_EQ(w->Samples().size() * (w->format.bitsPerSample / 8), w->data.size());
    }
    // If damage led to refusal in each round, the checks in the loop would never have run.
    EXPECT_GT(accepted, 0);
}
