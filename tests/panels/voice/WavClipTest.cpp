// Reading prompt audio: the WAVE reader behind the clips, the sniffing of
// downloaded audio and the names of cached files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "panels/SetMessageToText.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first, the order RIFF fields use. Bits above the low 16 are dropped, so
// 0x12345 would be stored as 45 23.
void Put16(Bytes& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
// Copies exactly four characters and no terminator, so the string passed in must have at least
// four.
void PutTag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

struct WavSpec {
    int code = 1;
    int channels = 1;
    int rate = 8000;
    int bits = 16;
    Bytes samples;
    std::string chunkBetween;       // a chunk of this tag between "fmt " and "data"
    long declaredData = -1;          // data size written in the header; -1: the real one
};

// Positional shorthand that keeps the case tables to one line per entry. Nothing is checked here:
// odd depths and false sizes pass straight into the header, which the refusal tests rely on.
WavSpec W(int code, int channels, int rate, int bits, Bytes samples, std::string between = "", long declared = -1) {
    WavSpec s;
    s.code = code;
    s.channels = channels;
    s.rate = rate;
    s.bits = bits;
    s.samples = std::move(samples);
    s.chunkBetween = std::move(between);
    s.declaredData = declared;
    return s;
}

// Lays out a 44-byte header followed by the samples: the fmt size is at offset 16, the format code
// at 20, the bit depth at 34, the "data" tag at 36 and its size at 40. Helpers further down damage
// the image by these offsets, so moving a field here breaks them.
Bytes MakeWav(const WavSpec& s) {
    Bytes b;
    PutTag(b, "RIFF");
    Put32(b, 0);  // patched below
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, static_cast<unsigned>(s.code));
    Put16(b, static_cast<unsigned>(s.channels));
    Put32(b, static_cast<std::uint32_t>(s.rate));
    // Rounds the depth up to whole bytes: 24-bit mono gives 3, and 12-bit mono gives (12 + 7) / 8
    // = 2.
    const int align = s.channels * ((s.bits + 7) / 8);
    Put32(b, static_cast<std::uint32_t>(s.rate * align));
    Put16(b, static_cast<unsigned>(align));
    Put16(b, static_cast<unsigned>(s.bits));
    if (!s.chunkBetween.empty()) {
        PutTag(b, s.chunkBetween.c_str());
        // The extra chunk takes 4 + 4 + 6 = 14 bytes, which moves the "data" tag from offset 36 to
        // 50. Its even length means that no padding byte is due before the next chunk.
        Put32(b, 6);
        b.insert(b.end(), {'a', 'b', 'c', 'd', 'e', 'f'});
    }
    PutTag(b, "data");
    // Only the size field follows declaredData. The bytes appended next are the real ones, so a
    // header can promise more than the buffer holds.
    Put32(b, static_cast<std::uint32_t>(s.declaredData >= 0 ? s.declaredData : static_cast<long>(s.samples.size())));
    b.insert(b.end(), s.samples.begin(), s.samples.end());
    // The RIFF size leaves out its own tag and size field, 8 bytes. It can only be known once
    // everything is appended: with 4 sample bytes the image is 48 long and the field holds 40.
    const std::uint32_t riff = static_cast<std::uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = (riff >> (8 * i)) & 0xFF;
    return b;
}

// Keeps the lowest width bytes of each value, low byte first: 0x800000 at width 3 becomes 00 00
// 80, the most negative 24-bit sample.
Bytes Le(std::initializer_list<std::uint32_t> values, int width) {
    Bytes b;
    for (std::uint32_t v : values)
        for (int i = 0; i < width; ++i) b.push_back((v >> (8 * i)) & 0xFF);
    return b;
}

// Copies the bit pattern of the float rather than converting its value, then lets Put32 fix the
// byte order, so the result does not depend on the host.
Bytes FloatBytes(std::initializer_list<float> values) {
    Bytes b;
    for (float f : values) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        Put32(b, u);
    }
    return b;
}

class WavClip : public testing::Test {
protected:
    WavClip() { engine::Log::SetStderr(false); }
    engine::Loop loop{engine::ManualClock{}};
};

struct DepthCase {
    const char* name;
    WavSpec spec;
    std::vector<float> expected;
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it, a failure
// message would show the raw bytes of the struct.
void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class WavDepth : public WavClip, public testing::WithParamInterface<DepthCase> {};

TEST_P(WavDepth, DecodesEverySupportedDepth) {
    const DepthCase& c = GetParam();
    auto clip = SetMessageToText::ToAudioClip(MakeWav(c.spec), 0, "wav");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "wav");
    EXPECT_EQ(clip->channels(), c.spec.channels);
    EXPECT_EQ(clip->frequency(), c.spec.rate);
    // Has to be an ASSERT: the loop below indexes the clip by the expected count.
    ASSERT_EQ(clip->data().size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(clip->data()[i], c.expected[i], 1e-6) << i;
}

// The expected values pin the scaling of each depth: (v - 128) / 128 for bytes, v / 32767 for 16
// bits, v / 2^23 and v / 2^31 for the wider ones. So the 16-bit 0x8000 lands just below -1, at
// about -1.00003, and is not clamped. The 1e-6 tolerance is tight enough to tell a divisor of
// 32767 from 32768. Stereo data stays interleaved, so one frame gives two values.
INSTANTIATE_TEST_SUITE_P(
    Depths, WavDepth,
    testing::Values(
        // Unsigned bytes around 128, read after the data-size field (not from the header).
        DepthCase{"u8", W(1, 1, 8000, 8, {0, 128, 255, 64}), {-1.0f, 0.0f, 127 / 128.0f, -0.5f}},
        DepthCase{"s16", W(1, 1, 8000, 16, Le({0x7FFF, 0x8000, 0x0000, 0x4000}, 2)),
                  {1.0f, -32768 / 32767.0f, 0.0f, 16384 / 32767.0f}},
        DepthCase{"s16stereo", W(1, 2, 44100, 16, Le({0x7FFF, 0x8001}, 2)), {1.0f, -1.0f}},
        DepthCase{"s24", W(1, 1, 8000, 24, Le({0x7FFFFF, 0x800000, 0x400000}, 3)),
                  {8388607 / 8388608.0f, -1.0f, 0.5f}},
        DepthCase{"s32", W(1, 1, 8000, 32, Le({0x7FFFFFFF, 0x80000000, 0x40000000}, 4)),
                  {2147483647 / 2147483648.0f, -1.0f, 0.5f}},
        // Format code 3: 32-bit floats as they are.
        DepthCase{"f32", W(3, 1, 8000, 32, FloatBytes({0.25f, -0.75f, 1.0f})), {0.25f, -0.75f, 1.0f}},
        // Not plain PCM: "data" is found by walking past the chunk in between.
        DepthCase{"f32list", W(3, 1, 8000, 32, FloatBytes({0.5f}), "LIST"), {0.5f}}),
    [](const testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

// 32000 bytes at 2 bytes a sample are 16000 samples, which last one second at 16000 Hz.
TEST_F(WavClip, SixteenBitMonoOf32000BytesGives16000Samples) {
    auto clip = SetMessageToText::ToAudioClip(MakeWav(W(1, 1, 16000, 16, Bytes(32000, 0))));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 16000);
    EXPECT_FLOAT_EQ(clip->length(), 1.0f);
}

// The sizes in this header agree with each other, so the depth is the only thing left to refuse.
// The whole message is compared, not a fragment.
TEST_F(WavClip, TwelveBitIsRefusedWithTheDepthInTheMessage) {
    try {
        SetMessageToText::ToAudioClip(MakeWav(W(1, 1, 8000, 12, Bytes(8, 0))));
        FAIL() << "12-bit accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "12 bit depth is not supported.");
    }
}

struct BadCase {
    const char* name;
    Bytes bytes;
    const char* fragment;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class WavRefused : public WavClip, public testing::WithParamInterface<BadCase> {};

// Each case names a piece of the message it expects, so a stream refused for some other reason
// still fails the test.
TEST_P(WavRefused, FailsInsteadOfReadingPastTheBuffer) {
    try {
        SetMessageToText::ToAudioClip(GetParam().bytes);
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().fragment), std::string::npos) << e.what();
    }
}

// The header promises 4000 bytes of samples, but only 100 follow.
Bytes Truncated() { return MakeWav(W(1, 1, 8000, 16, Bytes(100, 1), "", 4000)); }
Bytes ShortHeader() {
    Bytes b = MakeWav(W(1, 1, 8000, 16, Bytes(4, 0)));
    // Cuts inside the byte-rate field at offsets 28 to 31, before the bit depth at 34 can be read.
    b.resize(30);
    return b;
}
Bytes HugeFmt() {
    Bytes b = MakeWav(W(1, 1, 8000, 16, Bytes(4, 0)));
    // Read little-endian this is 0xFFFFFFF0. Added to the chunk start in 32 bits it would wrap, 20
    // + 0xFFFFFFF0 giving 4, an offset that looks valid again.
    b[16] = 0xF0; b[17] = 0xFF; b[18] = 0xFF; b[19] = 0xFF;  // fmt size far beyond the buffer
    return b;
}
// The same "LIST" chunk is accepted for format code 3 in the depth table. With code 1 the reader
// does not walk past it and reports the header as inconsistent.
Bytes PcmWithChunkBetween() { return MakeWav(W(1, 1, 8000, 16, Bytes(4, 0), "LIST")); }
Bytes FloatWithoutData() {
    Bytes b = MakeWav(W(3, 1, 8000, 32, FloatBytes({0.5f})));
    // Without a chunk in between, offset 36 is the first letter of the tag, so the walk over the
    // chunks meets "xata" and runs out.
    b[36] = 'x';  // "data" renamed: nothing to find
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, WavRefused,
    testing::Values(BadCase{"truncatedData", Truncated(), "truncated"},
                    BadCase{"shortHeader", ShortHeader(), "past the 30 bytes"},
                    BadCase{"hugeFmtSize", HugeFmt(), "inconsistent header"},
                    BadCase{"pcmChunkBetween", PcmWithChunkBetween(), "inconsistent header"},
                    BadCase{"floatWithoutData", FloatWithoutData(), "no \"data\""},
                    BadCase{"empty", Bytes{}, "past the 0 bytes"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// Code 6 only causes a warning. The samples are still decoded by their bit depth, two 8-bit bytes
// giving two values.
TEST_F(WavClip, UnknownFormatCodesWarnAndStillDecode) {
    engine::LogCapture log;
    auto clip = SetMessageToText::ToAudioClip(MakeWav(W(6, 1, 8000, 8, {128, 0})));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->data().size(), 2u);
    EXPECT_TRUE(log.Contains("Unknown wav code format:6"));
    // The warning for code 6 would otherwise still be in the capture and fail the last check.
    log.Clear();
    for (int known : {1, 2, 3, 7, 65534}) SetMessageToText::FormatCode(known);
    EXPECT_FALSE(log.Contains("Unknown wav code format"));
}

// A file that can't be opened gives an empty vector rather than an exception, which is why the
// caller asserts that the bytes are not empty.
Bytes ReadFixture(const std::string& name) {
    std::ifstream in(std::string(GS_SOURCE_DIR) + "/tests/engine/audio/data/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first bytes decide the kind: an "ID3" tag or an MPEG frame sync starting with 0xFF is
// enough, even when no playable audio follows.
TEST_F(WavClip, DownloadedAudioIsSniffedBeforeItIsRead) {
    using V = SetMessageToText::VoiceAudio;
    const Bytes wav = MakeWav(W(1, 1, 8000, 16, Bytes(8, 0)));
    const Bytes mp3 = ReadFixture("tone-mono-22050.mp3");
    ASSERT_FALSE(mp3.empty());
    const Bytes html = {'<', 'h', 't', 'm', 'l', '>'};
    EXPECT_EQ(SetMessageToText::SniffVoiceAudio(wav), V::Wave);
    EXPECT_EQ(SetMessageToText::SniffVoiceAudio(mp3), V::Mpeg);
    EXPECT_EQ(SetMessageToText::SniffVoiceAudio(Bytes{'I', 'D', '3', 4, 0}), V::Mpeg);
    EXPECT_EQ(SetMessageToText::SniffVoiceAudio(Bytes{0xFF, 0xFB, 0x90, 0x00}), V::Mpeg);
    EXPECT_EQ(SetMessageToText::SniffVoiceAudio(html), V::Unknown);
    EXPECT_EQ(SetMessageToText::SniffVoiceAudio(Bytes{}), V::Unknown);

    std::string why;
    // MPEG audio becomes a WAVE image the clip reader takes.
    Bytes decoded = SetMessageToText::VoiceToWave(mp3, &why);
    ASSERT_FALSE(decoded.empty()) << why;
    auto clip = SetMessageToText::ToAudioClip(decoded);
    EXPECT_EQ(clip->frequency(), 22050);
    // 11025 samples at 22050 Hz are half a second. MPEG audio is coded in whole frames, so the
    // decoded length may differ a little; 1200 samples allow about 54 ms.
    EXPECT_NEAR(clip->samples(), 11025, 1200);
    EXPECT_TRUE(SetMessageToText::VoiceToWave(html, &why).empty());
    EXPECT_NE(why.find("neither"), std::string::npos);
    // A stream that claims WAVE but is cut short is refused too.
    EXPECT_TRUE(SetMessageToText::VoiceToWave(Truncated(), &why).empty());
}

// The character is replaced wherever it occurs, twice in the second text, while other texts and
// the empty one come back unchanged.
TEST_F(WavClip, SpokenTextReadsYaForZha) {
    EXPECT_EQ(SetMessageToText::ReplaceVoiceStr("车轮轧线"), "车轮压线");
    EXPECT_EQ(SetMessageToText::ReplaceVoiceStr("轧轧"), "压压");
    EXPECT_EQ(SetMessageToText::ReplaceVoiceStr("熄火"), "熄火");
    EXPECT_EQ(SetMessageToText::ReplaceVoiceStr(""), "");
}

struct NameCase {
    const char* name;
    std::string text;
    // True when the text itself becomes the file name; false when its digest does.
    bool plain;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class VoiceFileName : public testing::TestWithParam<NameCase> {};

TEST_P(VoiceFileName, OnlyOneSafeComponentNamesItsOwnFile) {
    const NameCase& c = GetParam();
    engine::Application::SetPersistentDataPath("/data/gs");
    const std::string file = SetMessageToText::VoiceFileName(c.text);
    if (c.plain) {
        EXPECT_EQ(file, c.text + ".mp3");
    } else {
        // A digest name is 32 hex digits plus the 4 characters of ".mp3". Checking the size first
        // keeps substr(32) within the string.
        ASSERT_EQ(file.size(), 32u + 4u) << file;
        // The first character that is not a lowercase hex digit must be the dot at index 32.
        EXPECT_EQ(file.find_first_not_of("0123456789abcdef"), 32u);
        EXPECT_EQ(file.substr(32), ".mp3");
    }
    EXPECT_EQ(SetMessageToText::VoiceFilePath(c.text), "/data/gs/DownLoad/" + file);
}

// The two long texts sit on either side of the limit: kMaxVoiceFileName bytes keep their name, one
// more switches to the digest. The "nul" text passes its length of 3 explicitly, because a plain
// literal would end at the zero byte and arrive as "a".
INSTANTIATE_TEST_SUITE_P(
    Texts, VoiceFileName,
    testing::Values(NameCase{"plain", "车身出线", true}, NameCase{"dotted", "a.b", true},
                    NameCase{"longest", std::string(SetMessageToText::kMaxVoiceFileName, 'x'), true},
                    NameCase{"slash", "../../etc/passwd", false}, NameCase{"backslash", "a\\b", false},
                    NameCase{"dot", ".", false}, NameCase{"dotdot", "..", false},
                    NameCase{"newline", "熄火\n", false}, NameCase{"nul", std::string("a\0b", 3), false},
                    NameCase{"tooLong", std::string(SetMessageToText::kMaxVoiceFileName + 1, 'x'), false}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// The table above checks only the shape of a digest name. This pins the value, since another hash
// would no longer find files cached under the old names.
TEST(VoiceFileNameMd5, IsTheDigestOfTheText) {
    // md5("../x") computed independently.
    EXPECT_EQ(SetMessageToText::VoiceFileName("../x"), "c5af1e9093f9db20e7e0470c14295da4.mp3");
}

}  // namespace
