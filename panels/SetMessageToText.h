#pragma once
// The record panels of the big screen: the practice records of the big map,
// the error records and error screenshots of the selected car on the small
// map, the reason pop-ups, the toast, and the spoken error prompt of the
// selected car (the voice from memory, then a cached file, then the speech
// service). Main thread only.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "net/ESenceInfo.h"
#include "panels/MinTraining.h"
#include "panels/TrainingParameters.h"

namespace engine {
class Button;
class Sprite;
class Text;
class Toggle;
}  // namespace engine

class SetMessageToText : public engine::Component {
public:
    static inline engine::Handle<SetMessageToText> _instance;
    // An error notice arrived for the selected device.
    bool _isWrongDate = false;
    // Car visibility read by every car: 1 all shown, 2 only those in view, 0 leave as is.
    int mapState = 0;

    // Spoken prompt. True from a notice until a held voice starts playing.
    bool hasSound = false;
    // A prompt is showing.
    bool isPlayWrongDate = false;
    // The prompt panel; its first text element shows the error text.
    engine::Handle<engine::SceneObject> _errorPrompt;
    // The source that plays the prompt: first the one of "Audio Source",
    // later that of the last voice object played.
    engine::Handle<engine::AudioSource> _source;

    // Settings of the speech service. The app id never reaches a log.
    static constexpr const char* kSpeechBaseUrlKey = "voice.speechBaseUrl";
    static constexpr const char* kSpeechAppIdKey = "voice.speechAppId";
    static constexpr const char* kDefaultSpeechBaseUrl = "https://api.device-service.invalid";
    static constexpr const char* kDefaultSpeechAppId = "735190246813570924";
    static constexpr const char* kSpeechPath = "/simulator/speech-synthesize";
    // Longest cache file name made from the text itself, in bytes.
    static constexpr std::size_t kMaxVoiceFileName = 200;

    // --- Record panels ---
    // Reason pop-up clock: 0 off, 1 when a pop-up opens; the pop-ups close at 4.
    float wrongDataTimes = 0;
    // The screenshot items of the current course tab.
    std::vector<engine::Handle<engine::SceneObject>> itemList;
    // The toast, from "Prefabs/UI/toast".
    engine::Handle<engine::SceneObject> toast;
    // Back button of the error-record panel; clicking it closes the panel.
    engine::Handle<engine::Button> _returnBtn;

    // Practice-record panel ("Prefabs/UI/WrongDateBG") and its parts.
    engine::Handle<engine::SceneObject> _wrongDateBG;
    engine::Handle<engine::SceneObject> lianxijilu, BackGround, back, wait, Texterror, WrongGroup, Prefab_wrongDate,
        WrongDateShow;
    // Error-record panel ("Prefabs/UI/WrongDate_MinMapBG"); exists while open.
    engine::Handle<engine::SceneObject> _wrongDate_MinMapBG;
    engine::Handle<engine::SceneObject> cuowujilu;
    engine::Handle<engine::SceneObject> ScreenshotView, NEWErrorRecord, errordata, waitmin, TextNoLogin, minScrollView,
        minWrongGroup, minPrefab_wrongDate, minWrongDateShow, ScreenshotMode, Screenshot_Panel, Details_Panel, Item,
        ImagePop, ImagePop_Back, ImagePop_Image, ImagePop_Text;
    engine::Handle<engine::Toggle> Screenshot_Toggle, Details_Toggle;
    // The five course tabs, in the order of CourseTabs().
    std::vector<engine::Handle<engine::Toggle>> courseToggles;

    struct CourseTab {
        const char* toggle;
        const char* code;
    };
    // Reverse parking "1", side parking "2", curve "3", right-angle turn "4", hill start "5".
    static const std::vector<CourseTab>& CourseTabs();

    // Shows the toast; in live-broadcast mode always "该设备已离线". `hit`: hidden after 2 s.
    void ShowToast(const std::string& text, bool hit);
    void HideToast();

    // Practice records (big map).
    void OnClickLianXiJiLu();
    void OnClickCloseLianXiJiLu();
    void AnalysisTraining(const std::vector<TrainingParameters>& list);
    void SetDateToText(const TrainingParameters& record);
    void ClickWrongDate(const std::vector<std::string>& reasons);
    void NoLianxijilu();
    void SetErrorShowBig();
    // The plate toggle: only the coach's own cards when on.
    void ClickChaPai(engine::Toggle* toggle, bool on);

    // Error records and screenshots (small map).
    void OnClickCuoWuJiLu();
    void WrongDate_Min_Binding();
    void OnClickCloseMin();
    void DetailsToggleClick(bool on);
    void ScreenshotToggleClick(bool on);
    void CourseKeyClick(bool on, const std::string& code);
    void GetMinTraining(const std::vector<MinTraining>& list);
    void SetMinDateToText(const MinTraining& record);
    void SetErrorShowMin();

    // Only logs.
    void ClickScroll(engine::SceneObject* obj);

    // Shows `value` in `text`, cut to what the text's rectangle shows with "…" at the end.
    static void SetTextWithEllipsis(engine::Text* text, const std::string& value);
    // A date-time text as mode 1 "yyyy-MM-dd", 2 "HH:mm:ss", 3 both; empty otherwise.
    static std::string PadDateTime(const std::string& text, int mode);
    // A score text in shortest form; none when it is not a number.
    static std::optional<double> ParseScore(const std::string& text);
    static std::string ShortestNumber(double value);

    // Adapts the record panels to a view switch of the detail panel.
    void LogInOrOutSence(ESenceInfo view);

    // Plays the voice of `text` when the device is still the selected one on
    // the small map, or starts loading the cached file or fetching it.
    void PlayVoice(const std::string& text, const std::string& deviceId);
    // Ends a prompt: stops the sound, hides the prompt, tells the host "0".
    void EndErrorAudio();
    // Shows the prompt with `text` and speaks it for the selected device.
    void TestAudio(const std::string& text);

    // The first held voice key that contains the text or that the text
    // contains; none for an empty text. Entries whose object is gone are dropped.
    std::optional<std::string> ContainVoice(const std::string& text) const;
    // The text the speech service is asked to say ("轧" read as "压").
    static std::string ReplaceVoiceStr(const std::string& text);

    // Clip from a WAVE image whose "data" chunk follows "fmt " (format code 1)
    // or is found by walking the chunks (any other code). Every offset and
    // length is checked against the bytes; a short or inconsistent header,
    // truncated data or an unsupported depth throw std::runtime_error (a
    // depth of 12 bits: "12 bit depth is not supported.").
    static engine::AudioClipPtr ToAudioClip(std::span<const std::uint8_t> bytes, int offsetSamples = 0,
                                            const std::string& name = "wav");
    // Warns about format codes other than 1, 2, 3, 7 and 65534; returns the code's name.
    static std::string FormatCode(int code);
    // Samples of `dataSize` bytes starting at `start`, as values in -1..1.
    static std::vector<float> Convert8Bit(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t dataSize);
    static std::vector<float> Convert16Bit(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t dataSize);
    static std::vector<float> Convert24Bit(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t dataSize);
    static std::vector<float> Convert32Bit(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t dataSize,
                                           bool isFloat);

    // Cache file of a text: the text + ".mp3" when the text is one safe file
    // name component, else the MD5 of the text + ".mp3"; always directly in
    // the download folder.
    static std::string VoiceFileName(const std::string& text);
    static std::string VoiceFilePath(const std::string& text);

    enum class VoiceAudio { Wave, Mpeg, Unknown };
    // RIFF/WAVE, MPEG audio (an ID3 tag or a frame sync) or anything else.
    static VoiceAudio SniffVoiceAudio(std::span<const std::uint8_t> bytes);
    // A canonical WAVE image of downloaded or cached prompt audio: a WAVE
    // stream rewritten, MPEG audio decoded; empty (and the reason) otherwise.
    static std::vector<std::uint8_t> VoiceToWave(std::span<const std::uint8_t> bytes, std::string* error);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // A stored template under "Canvas", hidden; null (and a log line) when it is missing.
    static engine::SceneObject* MakePanel(const char* path, engine::SceneObject* canvas);
    void ShowReasonPopup(engine::SceneObject* popup, const std::string& text);
    void BindPracticePanel();
    void BindMinMapBar();
    void HidePopups();
    void StopScreenshotRoutines();
    engine::Routine BuildTrainingRows(std::vector<TrainingParameters> list);
    engine::Routine BuildMinRows(std::vector<MinTraining> list);
    engine::Routine CreateItem();
    engine::Routine LoadImage(std::string url, std::int64_t timestamp);
    engine::Routine HideToastLater();
    void ShowImagePop(std::shared_ptr<engine::Sprite> sprite, const std::string& text);
    void SetCameraControl(bool enabled);

    engine::Handle<engine::SceneObject> canvas_;
    engine::Handle<engine::Toggle> bigPlateToggle_;
    engine::Handle<engine::Toggle> minPlateToggle_;
    engine::RoutineHandle screenshotRoutine_;
    engine::RoutineHandle imageRoutine_;
    engine::RoutineHandle toastRoutine_;
    engine::RoutineHandle trainingRows_;
    engine::RoutineHandle minRows_;
    bool handlersAdded_ = false;
    // Bumped by every tab change and by closing the panel: older screenshot replies are dropped.
    int imageQuery_ = 0;
    void VoiceStart();
    void VoiceUpdate();
    void ShowPrompt(bool show);
    void SetPromptText(const std::string& text);
    void SendAudioStatus(const std::string& status);
    engine::Routine DownloadVoice(std::string text, std::string deviceId);
    engine::Routine LoadVoice(std::string text, std::string deviceId, std::string path);
};
