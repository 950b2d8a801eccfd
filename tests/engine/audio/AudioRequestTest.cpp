/*
 * Checks loading sound clips from local paths, file URLs and remote URLs, and the sample buffer of
 * the clip itself. A request is created, sent, and then asked for its clip or its error. Local
 * files are finished when Send returns, while remote ones wait until the installed fetcher calls
 * back with bytes or an error text. The fetcher is static, so the test that installs one has to
 * take it away again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/AudioRequest.h"
#include "engine/audio/WaveFile.h"

using engine::AudioRequest;
using engine::AudioType;

namespace {

std::string Data(const std::string& name) { return std::string(GS_SOURCE_DIR) + "/tests/engine/audio/data/" + name; }

}  // namespace

// A null error means that the clip must load with the given number of samples. Otherwise error is
// the start of the expected message, which names the step that failed, and samples is not looked
// at.
struct RequestCase { std::string url; AudioType type; int samples; const char* error; };
class AudioRequestLocal : public testing::TestWithParam<RequestCase> {};
TEST_P(AudioRequestLocal, LoadsOrNamesTheFailedStep) {
    auto req = AudioRequest::GetAudioClip(GetParam().url, GetParam().type);
    req->Send();
    ASSERT_TRUE(req->IsDone());
    if (GetParam().error) {
        EXPECT_EQ(req->error().rfind(GetParam().error, 0), 0u) << req->error();
        EXPECT_FALSE(req->clip());
    } else {
        ASSERT_TRUE(req->clip()) << req->error();
        EXPECT_EQ(req->clip()->samples(), GetParam().samples);
        // The clip is named after the file, without folder and extension.
        EXPECT_EQ(req->clip()->name(), "tone-mono-22050");
        EXPECT_FALSE(req->data().empty());
    }
}
// With Unknown the loader has to find the format itself, but a stated type is binding: an mp3
// requested as Wav fails at decoding. The https row relies on no fetcher being installed.
INSTANTIATE_TEST_SUITE_P(Urls, AudioRequestLocal, testing::Values(
    RequestCase{Data("tone-mono-22050.mp3"), AudioType::Mpeg, 11025, nullptr},
    RequestCase{"file://" + Data("tone-mono-22050.mp3"), AudioType::Unknown, 11025, nullptr},
    RequestCase{"file://" + Data("tone-mono-22050.ogg"), AudioType::OggVorbis, 11025, nullptr},
    RequestCase{"file:///" + Data("tone-mono-22050.ogg"), AudioType::Unknown, 11025, nullptr},  // "file:///" + an absolute path
    RequestCase{"file://" + Data("missing.wav"), AudioType::Wav, 0, "read:"},
    RequestCase{"file://" + Data("tone-mono-22050.mp3"), AudioType::Wav, 0, "decode:"},   // typed wrong
    RequestCase{"file://" + Data("README.md"), AudioType::Unknown, 0, "decode:"},
    RequestCase{"https://example.invalid/a.mp3", AudioType::Mpeg, 0, "no HTTP client"}));

TEST(AudioRequest, ReadsAWavFileAndAFileUrlWithEscapes) {
    auto dir = std::filesystem::temp_directory_path() / "gs audio req";
    std::filesystem::create_directories(dir);
    engine::WaveFormat f{engine::WaveFormat::Pcm, 2, 16000, 16};
    auto bytes = engine::WaveFile::WriteSamples(f, std::vector<float>(64, 0.25f));
    std::ofstream((dir / "v.wav").string(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                   static_cast<std::streamsize>(bytes.size()));
    auto req = AudioRequest::GetAudioClip("file://" + (dir / "v.wav").string());
    req->Send();
    ASSERT_TRUE(req->clip()) << req->error();
    // The 64 values are interleaved for two channels, and samples() counts per channel: 64 / 2 =
    // 32.
    EXPECT_EQ(req->clip()->samples(), 32);
    EXPECT_EQ(req->clip()->channels(), 2);
    EXPECT_EQ(req->data(), bytes);

    std::string escaped = "file://" + (dir / "v.wav").string();
    // Only the first space is replaced and the folder name has two, so this URL mixes an escaped
    // space with a plain one. The request above used plain spaces only.
    escaped.replace(escaped.find(' '), 1, "%20");
    auto req2 = AudioRequest::GetAudioClip(escaped, AudioType::Wav);
    req2->Send();
    EXPECT_TRUE(req2->clip()) << req2->error();
    std::filesystem::remove_all(dir);
}

TEST(AudioRequest, RemoteUrlsGoThroughTheInstalledFetcher) {
    std::string asked;
    AudioRequest::Done pending;
    AudioRequest::SetRemoteFetcher([&](const std::string& url, AudioRequest::Done done) {
        asked = url;
        // The callback is kept instead of called, so the test decides when the answer arrives and
        // can see the request unfinished before that.
        pending = std::move(done);
    });
    auto req = AudioRequest::GetAudioClip("https://cdn.test/voice/hello.wav?t=1", AudioType::Unknown);
    req->Send();
    EXPECT_EQ(asked, "https://cdn.test/voice/hello.wav?t=1");
    EXPECT_FALSE(req->IsDone());
    engine::WaveFormat f{engine::WaveFormat::Pcm, 1, 8000, 16};
    pending(engine::WaveFile::WriteSamples(f, std::vector<float>(80, 0.0f)), "");
    ASSERT_TRUE(req->IsDone());
    ASSERT_TRUE(req->clip()) << req->error();
    // The query is cut off as well as the extension: "hello.wav?t=1" gives "hello". Below, 80
    // samples at 8000 a second last 0.01 s.
    EXPECT_EQ(req->clip()->name(), "hello");
    EXPECT_EQ(req->clip()->length(), 0.01f);

    auto failed = AudioRequest::GetAudioClip("http://cdn.test/x.mp3");
    failed->Send();
    // The second Send has replaced pending, so this answers the failed request and not the
    // finished one. The fetcher's error text is passed on unchanged.
    pending({}, "http: 404");
    EXPECT_EQ(failed->error(), "http: 404");
    // The fetcher refers to local variables of this test and must not outlive them.
    AudioRequest::SetRemoteFetcher(nullptr);
}

TEST(AudioClip, SetAndGetDataWrapAroundAndRefuseBadOffsets) {
    auto clip = engine::AudioClip::Create("c", 4, 1, 100);
    ASSERT_TRUE(clip);
    EXPECT_FLOAT_EQ(clip->length(), 0.04f);
    std::vector<float> v{1, 2, 3};
    EXPECT_TRUE(clip->SetData(v, 2));  // 2, 3, then wraps to 0
    std::vector<float> all(4);
    EXPECT_TRUE(clip->GetData(all, 0));
    // Offset 2 puts 1 and 2 in the last two places and 3 in place 0. Place 1 was never written and
    // shows that a new clip is silent.
    EXPECT_EQ(all, (std::vector<float>{3, 0, 1, 2}));
    // With 4 samples the valid offsets are 0 to 3. An offset of 4 is refused and not wrapped to 0,
    // although data running past the end does wrap.
    EXPECT_FALSE(clip->SetData(v, 4));
    EXPECT_FALSE(clip->GetData(all, -1));
    // A clip without channels or with a rate of 0 is not created at all; its length would be a
    // division by that rate.
    EXPECT_FALSE(engine::AudioClip::Create("bad", 10, 0, 100));
    EXPECT_FALSE(engine::AudioClip::Create("bad", 10, 1, 0));
}
