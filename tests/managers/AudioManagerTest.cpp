/*
 * Tests audio playback from local files, from URLs and from cached sound effects, with real
 * decoding and a local HTTP server. A request starts a routine, stepped frames let it read or
 * download, and the outcome shows as a clip on the manager's source or as a call to the error
 * hook, which the fixture counts. Downloads go through a cache folder below the test's temporary
 * root, so the tests also check the file names, the stored bytes and the number of requests that
 * reached the server. Between two plays the old clip has to be stopped, or the wait for a clip
 * would accept it at once.
 */
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "devicesim/Server.h"
#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/audio/WaveFile.h"
#include "engine/http/HttpClient.h"
#include "managers/AudioManager.h"
#include "tests/managers/ManagerFixture.h"

namespace fs = std::filesystem;
using qorvi::Manager::AudioManager;
using qorvi::Manager::SoundEffect;

namespace {

// Reads in binary mode so the bytes can be compared exactly. A file that cannot be opened gives an
// empty string, which set-up uses to detect a missing sample.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 0.2 s mono tone as a 16-bit WAVE image.
std::vector<std::uint8_t> ToneWav(float seconds = 0.2f) {
    engine::WaveFormat f;
    f.sampleRate = 8000;
    // 8000 samples a second for 0.2 s make 1600 samples, all at level 0.25. The length matters to
    // the tests, which compare it with the reported total and with the number of frames stepped.
    std::vector<float> samples(static_cast<std::size_t>(8000 * seconds), 0.25f);
    return engine::WaveFile::WriteSamples(f, samples);
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace

struct LastPathCase {
    std::string url;
    std::string name;
};
class AudioLastPath : public testing::TestWithParam<LastPathCase> {};
// The name is what follows the last slash, cut at the first question mark: "a.mp3?x=1?y=2" gives
// "a.mp3". A URL that ends in a slash gives an empty name and ".." comes back unchanged, so the
// result is not yet fit to be a file name; CachePathOf() deals with that.
TEST_P(AudioLastPath, LastSegmentWithoutQuery) { EXPECT_EQ(AudioManager::GetLastPath(GetParam().url), GetParam().name); }
INSTANTIATE_TEST_SUITE_P(Urls, AudioLastPath,
                         testing::Values(LastPathCase{"http://h/v/a.mp3?t=1", "a.mp3"}, LastPathCase{"", ""},
                                         LastPathCase{"http://h/v/", ""}, LastPathCase{"plain.wav", "plain.wav"},
                                         LastPathCase{"http://h/a.mp3?x=1?y=2", "a.mp3"},
                                         LastPathCase{"http://h/v/..", ".."}));

class AudioManagerTest : public ManagerTest {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("gs-audio-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        // The folders are set before Instance(), because a manager made by that call takes its
        // paths from them.
        engine::Application::SetTemporaryCachePath((root / "cache").string());
        engine::Application::SetPackagedDataPath((root / "packaged").string());
        mp3 = ReadAll(fs::path(GS_SOURCE_DIR) / "tests/engine/audio/data/tone-mono-22050.mp3");
        ASSERT_FALSE(mp3.empty());
        audio = AudioManager::Instance();
        // Each failed play adds one, so a test can wait for an exact count when it makes several
        // requests.
        audio->onMp3PlayErr = [this] { ++errors; };
    }
    void TearDown() override {
        StepUntil([] { return engine::HttpClient::Shared().InFlight() == 0; });
        fs::remove_all(root);
    }
    fs::path CacheDir() const { return root / "cache" / "Audios"; }
    // Stops on a clip or on an error, so a failed load ends the wait at once instead of using up
    // the 5 s. True does not mean success; callers check `errors` or the clip afterwards. It needs
    // a source without a clip and an error count of 0 at the start.
    bool WaitForClip() {
        return StepUntil([&] { return audio->Source()->clip() != nullptr || errors > 0; });
    }

    fs::path root;
    std::string mp3;
    AudioManager* audio = nullptr;
    int errors = 0;
};

TEST_F(AudioManagerTest, CachePathsStayOneSafeNameInsideTheCacheFolder) {
    struct Case {
        std::string url;
        bool hashed;
        std::string ext;
    };
    // Only the first name is used as it stands. An empty name, "..", backslashes, a line break or
    // 300 characters lead to 32 hex digits plus the extension, if there is one: the name ending in
    // evil.mp3 becomes 32 + 4 = 36 characters.
    for (const Case& c : {Case{"http://h/v/a.mp3?t=1", false, ""}, Case{"http://h/v/..", true, ""},
                          Case{"http://h/v/", true, ""}, Case{"http://h/v/..\\..\\evil.mp3", true, ".mp3"},
                          Case{"http://h/v/a\nb.wav", true, ".wav"},
                          Case{"http://h/v/" + std::string(300, 'x') + ".ogg", true, ".ogg"}}) {
        fs::path p = audio->CachePathOf(c.url);
        // AudioPath() ends in a separator, so its parent_path() is the cache folder itself. Equal
        // parents mean that no part of the URL has added or climbed a folder.
        EXPECT_EQ(p.parent_path(), fs::path(audio->AudioPath()).parent_path()) << c.url;
        std::string name = p.filename().string();
        if (c.hashed) {
            ASSERT_EQ(name.size(), 32 + c.ext.size()) << c.url;
            EXPECT_EQ(name.substr(32), c.ext);
            // The first character that is not a hex digit must be the dot at index 32, or must not
            // exist when there is no extension.
            EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 32u == name.size() ? std::string::npos : 32u);
        } else {
            EXPECT_EQ(name, "a.mp3");
        }
    }
    // Both last segments are empty, so the names can differ only if the digest covers more of the
    // URL than its last segment.
    EXPECT_NE(audio->CachePathOf("http://h/v/"), audio->CachePathOf("http://h/w/"));
}

TEST_F(AudioManagerTest, LocalFilePlaysToItsEndWithProgressAndOneEndCall) {
    fs::path wav = root / "tone.wav";
    auto bytes = ToneWav();
    WriteFile(wav, std::string(bytes.begin(), bytes.end()));
    int progress = 0, ends = 0;
    // Starts below zero, so the later check proves that the progress callback set it.
    float lastTime = -1, total = 0;
    engine::LogCapture log;
    audio->PlayLocalMp3(wav.string(), [&](float t, float len) { ++progress; lastTime = t; total = len; },
                        [&] { ++ends; });
    ASSERT_TRUE(WaitForClip());
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(audio->IsPlaying());
    // Steps of 0.05 s need about four frames for a 0.2 s clip, enough for more than one progress
    // call before the end.
    ASSERT_TRUE(StepUntil([&] { return ends > 0; }, 0.05f));
    EXPECT_GT(progress, 1);
    EXPECT_NEAR(total, 0.2f, 1e-3);
    EXPECT_GE(lastTime, 0.0f);
    EXPECT_EQ(log.Count("mp3 play end"), 1u);
    EXPECT_EQ(audio->Source()->clip(), nullptr);
    // The end callback must not fire again in later frames, and resuming finds no clip to play
    // since the end has cleared it.
    Frames(3);
    EXPECT_EQ(ends, 1);
    audio->ResumeMp3();
    EXPECT_FALSE(audio->IsPlaying());
}

// The MP3 is turned into a wave image before it becomes a clip, which is why the clip is called
// "wav" whatever the file name.
TEST_F(AudioManagerTest, LocalMp3DecodesThroughTheWaveImageAndPauseDropsProgress) {
    fs::path file = root / "voice.mp3";
    WriteFile(file, mp3);
    engine::AudioClipPtr loaded;
    audio->onMp3PlayCall = [&](engine::AudioClipPtr c) { loaded = c; };
    int progress = 0, ends = 0;
    audio->PlayLocalMp3(file.string(), [&](float, float) { ++progress; }, [&] { ++ends; });
    ASSERT_TRUE(WaitForClip());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->name(), "wav");
    EXPECT_EQ(audio->onMp3PlayCall, nullptr);  // once only
    Frames(2);
    audio->PauseMp3();
    Frames(2);
    // Counted after two paused frames, so a progress call made just before the pause cannot upset
    // the comparison.
    int atPause = progress;
    audio->ResumeMp3();
    Frames(3);
    EXPECT_EQ(progress, atPause);  // the paused clip lost its progress callback
    EXPECT_TRUE(audio->IsPlaying());
    // Stopping drops the clip without counting as its end, so the end callback stays uncalled.
    audio->StopMp3();
    EXPECT_EQ(audio->Source()->clip(), nullptr);
    Frames(2);
    EXPECT_EQ(ends, 0);
}

TEST_F(AudioManagerTest, MissingLocalFileIsAnError) {
    engine::LogCapture log;
    // The routine is started directly with its three callbacks null, which leaves the error hook
    // and the log to show the failure.
    audio->StartRoutine(audio->PlayLocalAudio((root / "none.wav").string(), true, nullptr, nullptr, nullptr));
    Frames(2);
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(log.Contains("playLocalAudio________playLocalAudio failed"));
}

TEST_F(AudioManagerTest, UrlIsDownloadedOnceCachedAndPlayedFromTheCacheAfterwards) {
    devicesim::Server sim;
    std::atomic<int> hits{0};
    sim.Handle("GET", "/voice/a.mp3", [&](const devicesim::RecordedRequest&) {
        ++hits;
        return devicesim::HttpReply::Text(mp3);
    });
    // The query is sent to the server but is not part of the cache name, which stays "a.mp3".
    std::string url = sim.HttpUrl("/voice/a.mp3") + "?t=1";
    engine::LogCapture log;
    audio->PlayUrl(url);
    ASSERT_TRUE(WaitForClip());
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(audio->Source()->clip()->name(), "wav");
    // The cache holds the bytes as downloaded, still MP3; decoding happens again on each play from
    // it.
    EXPECT_EQ(ReadAll(CacheDir() / "a.mp3"), mp3);
    EXPECT_TRUE(log.Contains("loadPlayLocalAudio Play and save"));
    for (auto& e : fs::directory_iterator(CacheDir())) EXPECT_EQ(e.path().filename(), "a.mp3");  // no temporaries left

    // Without this stop WaitForClip() would see the old clip and return before the second play had
    // done anything. The hit count staying at 1 then shows that the clip came from the cache.
    audio->StopMp3();
    audio->PlayUrl(url);
    ASSERT_TRUE(WaitForClip());
    EXPECT_EQ(hits.load(), 1);
    EXPECT_EQ(audio->Source()->clip()->name(), "wav");

    // PlayLocalMp3 of a URL falls back to the same cache file.
    audio->StopMp3();
    audio->PlayLocalMp3(url);
    ASSERT_TRUE(WaitForClip());
    EXPECT_EQ(hits.load(), 1);
}

TEST_F(AudioManagerTest, ErrorStatusesAndUndecodableRepliesAreFailuresAndNotCached) {
    devicesim::Server sim;
    sim.Handle("GET", "/voice/bad.mp3", [](const devicesim::RecordedRequest&) {
        return devicesim::HttpReply::Text("not audio at all");
    });
    engine::LogCapture log;
    audio->PlayUrl(sim.HttpUrl("/voice/gone.mp3"));  // no handler: 404
    ASSERT_TRUE(StepUntil([&] { return errors == 1; }));
    EXPECT_TRUE(log.Contains("loadPlayLocalAudio failed"));
    EXPECT_FALSE(fs::exists(CacheDir() / "gone.mp3"));

    // This reply arrives with a good status but does not decode. It must not stay in the cache, or
    // later plays would fail without asking the server again.
    audio->PlayUrl(sim.HttpUrl("/voice/bad.mp3"));
    ASSERT_TRUE(StepUntil([&] { return errors == 2; }));
    EXPECT_FALSE(fs::exists(CacheDir() / "bad.mp3"));
    EXPECT_EQ(audio->Source()->clip(), nullptr);

    // Asked again, the 404 is fetched again rather than served from a cache.
    audio->PlayUrl(sim.HttpUrl("/voice/gone.mp3"));
    ASSERT_TRUE(StepUntil([&] { return errors == 3; }));
    int gets = 0;
    // The server's own record is counted: two requests for the missing file, one for each
    // PlayUrl().
    for (auto& r : sim.Requests()) gets += r.path == "/voice/gone.mp3" ? 1 : 0;
    EXPECT_EQ(gets, 2);
}

TEST_F(AudioManagerTest, UnsafeNameIsCachedUnderTheUrlDigestAndReplaysFromIt) {
    devicesim::Server sim;
    std::atomic<int> hits{0};
    sim.Handle("GET", "/voice/", [&](const devicesim::RecordedRequest&) {
        ++hits;
        return devicesim::HttpReply::Text(mp3);
    });
    std::string url = sim.HttpUrl("/voice/") + "?file=../../escape.mp3";
    EXPECT_EQ(AudioManager::GetLastPath(url), "escape.mp3");  // the query's slash decides the last segment
    std::string bare = sim.HttpUrl("/voice/");
    // The bare URL ends in a slash and so has an empty last segment. Its cache file is named by
    // the 32 digits alone, without an extension, and the replay below must find it under the same
    // name.
    audio->PlayUrl(bare);
    ASSERT_TRUE(WaitForClip());
    EXPECT_EQ(errors, 0);
    fs::path cached = audio->CachePathOf(bare);
    EXPECT_EQ(cached.parent_path(), CacheDir());
    EXPECT_EQ(cached.filename().string().size(), 32u);
    EXPECT_EQ(ReadAll(cached), mp3);

    audio->StopMp3();
    audio->PlayUrl(bare);
    ASSERT_TRUE(WaitForClip());
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(hits.load(), 1);
    EXPECT_FALSE(fs::exists(root / "escape.mp3"));
}

TEST_F(AudioManagerTest, SoundEffectLoadsOnceThenPlaysFromMemory) {
    auto bytes = ToneWav(0.1f);
    fs::path file = root / "packaged" / "SoundEffects" / "Open.wav";
    WriteFile(file, std::string(bytes.begin(), bytes.end()));
    // The manager was made before the folders changed in this test's set-up: read its paths anew.
    engine::Object::DestroyImmediate(audio->Owner());
    audio = AudioManager::Instance();
    // Joining the empty part adds a trailing separator, which SoundEffectPath() has too.
    ASSERT_EQ(fs::path(audio->SoundEffectPath()), root / "packaged" / "SoundEffects" / "");

    int completed = 0;
    audio->PlaySoundEffect(SoundEffect::Open, [&] { ++completed; });
    Frame();  // the first use reads the file
    EXPECT_TRUE(audio->IsEffectCached(SoundEffect::Open));
    EXPECT_EQ(audio->Source()->oneShotsPlaying(), 1);
    // With the file gone, the second play can succeed only from memory.
    fs::remove(file);
    audio->PlaySoundEffect(SoundEffect::Open, [&] { ++completed; });
    EXPECT_EQ(audio->Source()->oneShotsPlaying(), 2);  // at once, from memory
    // Ten frames of 0.05 s are 0.5 s, well past the 0.1 s effect, so both completion callbacks
    // have run.
    Frames(10, 0.05f);
    EXPECT_EQ(completed, 2);

    engine::LogCapture log;
    // No file was written for this effect. A failed load is logged, is not kept as cached and does
    // not call the completion callback, so the count stays at 2.
    audio->PlaySoundEffect(SoundEffect::Fail, [&] { ++completed; });
    Frames(5, 0.05f);
    EXPECT_TRUE(log.Contains("playAndCacheSoundEffect________playLocalAudio failed"));
    EXPECT_EQ(completed, 2);
    EXPECT_FALSE(audio->IsEffectCached(SoundEffect::Fail));
}
