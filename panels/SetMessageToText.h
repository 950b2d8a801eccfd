#pragma once
// The practice and error record panel. So far: the error-notice flag that the
// dispatcher raises and the spoken error prompt of the selected car (the
// voice from memory, then a cached file, then the speech service).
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
    void Start() override {
        _instance = engine::Handle<SetMessageToText>(this);
        VoiceStart();
    }
    void Update() override { VoiceUpdate(); }

private:
    void VoiceStart();
    void VoiceUpdate();
    void ShowPrompt(bool show);
    void SetPromptText(const std::string& text);
    void SendAudioStatus(const std::string& status);
    engine::Routine DownloadVoice(std::string text, std::string deviceId);
    engine::Routine LoadVoice(std::string text, std::string deviceId, std::string path);
};
