// The spoken error prompt of the selected car against a simulator's speech
// endpoint: download, cached file and held voice, failures that must not
// cache anything, the host's audio status and the prompt's timing.
#include <fstream>
#include <iterator>

#include "devicesim/ServiceScenario.h"
#include "engine/http/UrlEncode.h"
#include "net/MessageFactory.h"
#include "protocol/Smartdevice.pb.h"
#include "tests/panels/voice/VoiceFixture.h"

namespace {

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(GS_SOURCE_DIR) + "/tests/engine/audio/data/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t FilesIn(const std::string& folder) {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) ++n;
    return n;
}

// A line whose whole text is `text` (a fragment match would also accept a
// line with details appended).
bool HasLine(const engine::LogCapture& log, const std::string& text) {
    for (const auto& line : log.Lines())
        if (line.text == text) return true;
    return false;
}

TEST_F(VoiceTest, DownloadThenCachedFileThenHeldVoice) {
    const std::string text = "车轮轧线";
    engine::LogCapture log;

    // 1. Nothing held, nothing cached: the service is asked with "压" for "轧".
    Notice(text);
    loop.Step(0.02f);
    ASSERT_NE(Prompt(), nullptr);
    EXPECT_TRUE(Prompt()->ActiveSelf());
    EXPECT_EQ(PromptText(), text);
    ASSERT_TRUE(StepUntil([&] { return Playing(); }));
    ASSERT_EQ(speech.SpokenTexts(), std::vector<std::string>{"车轮压线"});
    // One percent-encoded query value, the selected device and the default app id.
    EXPECT_EQ(speech.Queries().front(), "speechText=" + engine::UrlEncode("车轮压线"));
    auto requests = sim.Requests();
    auto asked = std::find_if(requests.begin(), requests.end(),
                              [](const auto& r) { return r.path == devicesim::SpeechService::kPath; });
    ASSERT_NE(asked, requests.end());
    EXPECT_EQ(asked->method, "POST");
    EXPECT_EQ(asked->body, std::string(1, '\x01'));
    EXPECT_EQ(asked->Header("hdeviceid").value_or(""), kDevice);
    EXPECT_EQ(asked->Header("appid").value_or(""), SetMessageToText::kDefaultSpeechAppId);
    // Cached under the text as it came, with "轧".
    EXPECT_TRUE(std::filesystem::is_regular_file(DownLoad() + "/" + text + ".mp3"));
    EXPECT_EQ(FilesIn(dir_.string()), 1u);
    ASSERT_EQ(AllState::_errorAudioObj.count(text), 1u);
    EXPECT_EQ(panel->_source.Get()->volume, 1.0f);
    EXPECT_FALSE(panel->hasSound);
    EXPECT_TRUE(panel->isPlayWrongDate);
    EXPECT_TRUE(log.Contains("没有声音文件,下载语音文件"));
    EXPECT_TRUE(log.Contains("下载声音文件成功"));
    EXPECT_FALSE(log.Contains(SetMessageToText::kDefaultSpeechAppId));

    // The tone lasts 0.3 s: then the prompt ends and the host hears "0".
    ASSERT_TRUE(StepUntil([&] { return !panel->isPlayWrongDate; }));
    EXPECT_FALSE(Prompt()->ActiveSelf());
    EXPECT_EQ(Statuses().back(), "0");
    EXPECT_EQ(Statuses().front(), "1");

    // 2. Held in memory: played at once, the service is not asked again.
    engine::AudioMixer::Clear();
    Notice(text);
    loop.Step(0.02f);
    loop.Step(0.02f);
    EXPECT_TRUE(Playing());
    EXPECT_EQ(SpeechRequests(), 1u);
    EXPECT_EQ(engine::AudioMixer::ClipsStarted(), std::vector<std::string>{"wav"});

    // 3. The voice object is gone (a new process): the cached file is loaded.
    ASSERT_TRUE(StepUntil([&] { return !panel->isPlayWrongDate; }));
    engine::Object::DestroyImmediate(AllState::_errorAudioObj.at(text).Get());
    log.Clear();
    Notice(text);
    ASSERT_TRUE(StepUntil([&] { return Playing(); }));
    EXPECT_TRUE(log.Contains("有声音文件,加载本地文件"));
    EXPECT_EQ(SpeechRequests(), 1u);
}

TEST_F(VoiceTest, AnUnsafeTextIsCachedUnderItsDigestInTheDownloadFolder) {
    const std::string text = "../../出线\n";
    Notice(text);
    ASSERT_TRUE(StepUntil([&] { return Playing(); }));
    EXPECT_EQ(speech.SpokenTexts(), std::vector<std::string>{text});
    const std::string file = SetMessageToText::VoiceFileName(text);
    EXPECT_EQ(file.size(), 36u);
    EXPECT_TRUE(std::filesystem::is_regular_file(DownLoad() + "/" + file));
    EXPECT_EQ(FilesIn(dir_.string()), 1u);
    EXPECT_EQ(FilesIn(dir_.parent_path().string() + "/出线"), 0u);
}

TEST_F(VoiceTest, MpegAudioIsDecodedAndPlayed) {
    speech.SetAudio(ReadFixture("tone-mono-22050.mp3"), "mp3");
    Notice("熄火");
    ASSERT_TRUE(StepUntil([&] { return Playing(); }));
    EXPECT_EQ(panel->_source.Get()->clip()->frequency(), 22050);
    EXPECT_TRUE(std::filesystem::is_regular_file(DownLoad() + "/熄火.mp3"));
}

// Failures of the service cache nothing, so the next notice asks again.
struct FailureCase {
    const char* name;
    std::function<void(devicesim::SpeechService&)> arrange;
    const char* logLine;
    std::size_t audioFetches;
    bool wholeLine;  // the routine's own text, logged as it is
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class VoiceFailure : public VoiceTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(VoiceFailure, CachesNothingAndAsksAgainNextTime) {
    const FailureCase& c = GetParam();
    c.arrange(speech);
    engine::LogCapture log;
    Notice("压线");
    ASSERT_TRUE(StepUntil([&] { return c.wholeLine ? HasLine(log, c.logLine) : log.Contains(c.logLine); }))
        << log.All();
    StepGame(0.5);
    EXPECT_FALSE(Playing());
    EXPECT_EQ(FilesIn(dir_.string()), 0u);
    EXPECT_TRUE(AllState::_errorAudioObj.empty());
    EXPECT_EQ(speech.AudioFetches(), c.audioFetches);
    // The prompt text still hides after 3 s.
    StepGame(3.0);
    EXPECT_FALSE(Prompt()->ActiveSelf());

    Notice("压线");
    ASSERT_TRUE(StepUntil([&] { return SpeechRequests() == 2; }));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, VoiceFailure,
    testing::Values(
        FailureCase{"msgNotOk", [](devicesim::SpeechService& s) { s.SetReplyMsg("FAIL"); }, "获取声音网址失败2", 0,
                    true},
        FailureCase{"audioMissing", [](devicesim::SpeechService& s) { s.SetAudioStatus(404); }, "下载声音文件失败1",
                    1, true},
        FailureCase{"notAudio", [](devicesim::SpeechService& s) { s.SetAudio("<html>busy</html>", "mp3"); },
                    "加载声音资源失败", 1, false},
        FailureCase{"brokenWave",
                    [](devicesim::SpeechService& s) { s.SetAudio(devicesim::SpeechService::ToneWav().substr(0, 60), "wav"); },
                    "加载声音资源失败", 1, false},
        FailureCase{"fileUrl", [](devicesim::SpeechService& s) { s.SetAudioUrl("file:///etc/passwd"); },
                    "下载声音文件失败1", 0, true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(VoiceTest, ServiceDownReportsTheFirstFailure) {
    engine::Settings::Main().Set(SetMessageToText::kSpeechBaseUrlKey, "http://127.0.0.1:1");
    engine::LogCapture log;
    Notice("压线");
    ASSERT_TRUE(StepUntil([&] { return HasLine(log, "获取声音网址失败1"); })) << log.All();
    EXPECT_EQ(FilesIn(dir_.string()), 0u);
}

TEST_F(VoiceTest, ACachedFileThatDoesNotLoadIsReportedDroppedAndAskedForAgain) {
    const std::string path = DownLoad() + "/" + SetMessageToText::VoiceFileName("压线");
    std::filesystem::create_directories(DownLoad());
    { std::ofstream(path, std::ios::binary) << "not audio at all"; }
    engine::LogCapture log;
    Notice("压线");
    ASSERT_TRUE(StepUntil([&] { return HasLine(log, "加载声音资源" + path + "失败"); })) << log.All();
    EXPECT_TRUE(log.Contains("有声音文件,加载本地文件"));
    EXPECT_FALSE(Playing());
    EXPECT_EQ(SpeechRequests(), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The file is gone, so the next notice asks the service and plays.
    StepGame(3.0);
    Notice("压线");
    ASSERT_TRUE(StepUntil([&] { return Playing(); }));
    EXPECT_EQ(SpeechRequests(), 1u);
}

TEST_F(VoiceTest, AWriteFailureEndsTheRoutineInsteadOfDownloadingAgain) {
    // A file where the download folder should be: nothing can be written.
    { std::ofstream(DownLoad()) << "x"; }
    engine::LogCapture log;
    Notice("压线");
    ASSERT_TRUE(StepUntil([&] { return log.Contains("保存声音文件失败"); }));
    StepGame(1.0);
    EXPECT_EQ(SpeechRequests(), 1u);
    EXPECT_EQ(speech.AudioFetches(), 1u);
}

TEST_F(VoiceTest, AConfiguredAppIdIsSentAndNeverLogged) {
    const std::string appId = "123456789012345678";
    engine::Settings::Main().Set(SetMessageToText::kSpeechAppIdKey, appId);
    engine::LogCapture log;
    Notice("压线");
    ASSERT_TRUE(StepUntil([&] { return Playing(); }));
    bool sent = false;
    for (const auto& r : sim.Requests())
        if (r.path == devicesim::SpeechService::kPath) sent = r.Header("appid").value_or("") == appId;
    EXPECT_TRUE(sent);
    EXPECT_FALSE(log.Contains(appId));
}

TEST_F(VoiceTest, DuringACallTheVoicePlaysSilentlyWithBothStatuses) {
    details->_callStateNew = NewECallState::Answer;  // in a call, as the call state machine leaves it
    engine::LogCapture log;
    Notice("压线");
    ASSERT_TRUE(StepUntil([&] { return Playing(); }));
    EXPECT_EQ(panel->_source.Get()->volume, 0.0f);
    EXPECT_TRUE(log.Contains("播报声音大小为0"));
    EXPECT_TRUE(Prompt()->ActiveSelf());
    ASSERT_TRUE(StepUntil([&] { return !panel->isPlayWrongDate; }));
    EXPECT_EQ(Statuses().front(), "1");
    EXPECT_EQ(Statuses().back(), "0");
}

TEST_F(VoiceTest, TheNoticeWaitsForTheSmallMap) {
    AllState::_currentMap = ESenceInfo::bigMap;
    Notice("压线");
    StepGame(0.5);
    EXPECT_TRUE(panel->_isWrongDate);
    EXPECT_EQ(SpeechRequests(), 0u);
    EXPECT_TRUE(Statuses().empty());
    AllState::_currentMap = ESenceInfo::smallMap;
    ASSERT_TRUE(StepUntil([&] { return Playing(); }));
    EXPECT_FALSE(panel->_isWrongDate);
}

TEST_F(VoiceTest, AVoiceFoundAfterTheCarChangedIsNotPlayed) {
    Notice("压线");
    loop.Step(0.02f);
    AllState::_currentStudentDeviceID = "DEV002";  // another car selected meanwhile
    engine::LogCapture log;
    ASSERT_TRUE(StepUntil([&] { return log.Contains("不是小地图或当前设备，不播放语音"); }));
    EXPECT_FALSE(Playing());
    EXPECT_EQ(FilesIn(dir_.string()), 1u);  // cached for next time all the same
}

TEST_F(VoiceTest, ASelectedCarMissingFromTheRosterShowsAnEmptyPrompt) {
    AllState::_currentStudentDeviceID = "GONE";
    panel->_isWrongDate = true;
    loop.Step(0.02f);
    EXPECT_TRUE(Prompt()->ActiveSelf());
    EXPECT_EQ(PromptText(), "");
    EXPECT_EQ(Statuses(), std::vector<std::string>{"1"});
    StepGame(3.1);
    EXPECT_FALSE(Prompt()->ActiveSelf());
    EXPECT_EQ(SpeechRequests(), 0u);
}

TEST_F(VoiceTest, HeldVoicesMatchEitherWayFirstKeyWins) {
    auto hold = [](const std::string& key) {
        auto* obj = engine::SceneObject::Create(key);
        auto* source = obj->AddComponent<engine::AudioSource>();
        source->playOnAwake = false;
        source->SetClip(engine::AudioClip::FromSamples(key, std::vector<float>(800, 0.1f), 1, 8000));
        AllState::_errorAudioObj[key] = obj;
    };
    hold("出线");
    hold("车身出线扣100分");
    EXPECT_EQ(panel->ContainVoice("车身出线").value_or(""), "出线");   // the text contains the key
    EXPECT_EQ(panel->ContainVoice("身出").value_or(""), "车身出线扣100分");  // a key contains the text
    EXPECT_FALSE(panel->ContainVoice("熄火").has_value());
    EXPECT_FALSE(panel->ContainVoice("").has_value());

    Notice("车身出线");
    loop.Step(0.02f);
    loop.Step(0.02f);
    EXPECT_TRUE(Playing());
    EXPECT_EQ(panel->_source.Get()->Name(), "出线");
    EXPECT_EQ(SpeechRequests(), 0u);
    // A second notice while the first plays replaces the sound.
    auto* first = panel->_source.Get();
    AllState::_errorAudioObj.erase("出线");
    Notice("身出");
    loop.Step(0.02f);
    loop.Step(0.02f);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_EQ(panel->_source.Get()->Name(), "车身出线扣100分");
}

TEST_F(VoiceTest, EndErrorAudioStopsHidesAndTellsTheHost) {
    Notice("压线");
    ASSERT_TRUE(StepUntil([&] { return Playing(); }));
    panel->EndErrorAudio();
    EXPECT_FALSE(Playing());
    EXPECT_FALSE(Prompt()->ActiveSelf());
    EXPECT_FALSE(panel->isPlayWrongDate);
    EXPECT_EQ(Statuses().back(), "0");
}

TEST_F(VoiceTest, HostStatusesFollowThePlatform) {
    engine::LogCapture log;
    engine::Application::SetPlatform(engine::RuntimePlatform::IPhonePlayer);
    panel->EndErrorAudio();
    EXPECT_TRUE(host->Calls().empty());
    EXPECT_TRUE(log.Contains(R"({"status":"0"})"));
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    panel->EndErrorAudio();
    ASSERT_EQ(host->Calls().size(), 1u);
    EXPECT_EQ(host->Calls()[0].method, "onRealPlayAudioStatus");
    EXPECT_EQ(host->Calls()[0].arg.value_or(""), R"({"status":"0"})");
}

}  // namespace

namespace {

TEST_F(VoiceTest, AnErrorNoticeFromTheServiceIsShownAndSpoken) {
    PhoneErrorCourseInfoResultMessage notice;
    notice.set_deviceid(kDevice);
    notice.set_errdesc("未按规定使用安全带");
    PhoneErrorCourseInfoResultMessage other = notice;
    other.set_deviceid("DEV009");  // not the selected car: ignored
    MessageFactory::OnMessage(devicesim::ServiceScenario::Frame(SmartDeviceType::PhoneErrorCourseInfoResult, other));
    MessageFactory::OnMessage(devicesim::ServiceScenario::Frame(SmartDeviceType::PhoneErrorCourseInfoResult, notice));
    engine::SceneObject::Create("MessageFactory")->AddComponent<MessageFactory>();
    ASSERT_TRUE(StepUntil([&] { return Playing(); }));
    EXPECT_EQ(PromptText(), "未按规定使用安全带");
    EXPECT_EQ(speech.SpokenTexts(), std::vector<std::string>{"未按规定使用安全带"});
    ASSERT_TRUE(StepUntil([&] { return !panel->isPlayWrongDate; }));
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"1", "1", "0"}));
}

}  // namespace

TEST_F(VoiceTest, TheFirstHeldKeyInInsertionOrderWins) {
    auto hold = [](const std::string& key) {
        auto* obj = engine::SceneObject::Create(key);
        obj->AddComponent<engine::AudioSource>()->playOnAwake = false;
        AllState::_errorAudioObj[key] = obj;
    };
    // Byte order would put "出线" first; the table keeps the order of arrival.
    hold("车身出线扣100分");
    hold("出线");
    EXPECT_EQ(panel->ContainVoice("车身出线扣100分").value_or(""), "车身出线扣100分");
    // Replacing a voice keeps its place.
    hold("车身出线扣100分");
    EXPECT_EQ(AllState::_errorAudioObj.begin()->first, "车身出线扣100分");
    EXPECT_EQ(AllState::_errorAudioObj.size(), 2u);
    // A key whose object is gone is dropped, and the next one answers.
    engine::Object::DestroyImmediate(AllState::_errorAudioObj.at("车身出线扣100分").Get());
    EXPECT_EQ(panel->ContainVoice("车身出线扣100分").value_or(""), "出线");
    EXPECT_EQ(AllState::_errorAudioObj.count("车身出线扣100分"), 0u);
}
