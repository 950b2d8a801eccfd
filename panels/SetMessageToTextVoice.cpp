// SetMessageToText: the spoken error prompt.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "content/ResFixManager.h"
#include "engine/app/AtomicFile.h"
#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/audio/Mp3Decoder.h"
#include "engine/audio/WaveFile.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/http/HttpClient.h"
#include "engine/http/UrlEncode.h"
#include "engine/ui/Text.h"
#include "foundation/SerializeHelper.h"
#include "livemap/AudioStatus.h"
#include "livemap/NativeBridgeHelper.h"
#include "net/AllState.h"
#include "panels/PanelFetch.h"
#include "panels/SetMessageToText.h"
#include "panels/UpdateInfomation.h"

namespace {

// Reads four bytes as a little-endian number: 10 00 00 00 gives 16. Testing at against the size
// first keeps the unsigned subtraction from wrapping. A field past the end throws, and LoadVoice
// turns that into a log entry by catching around ToAudioClip.
std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
    if (at > b.size() || b.size() - at < 4) throw std::runtime_error("wav: header field at " + std::to_string(at) +
                                                                     " lies past the " + std::to_string(b.size()) +
                                                                     " bytes given");
    // The bytes are widened to unsigned before shifting; a top byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// Two-byte counterpart of ReadU32, with the same bounds rule. The shifted bytes are promoted to
// int and reach at most 0xFFFF, so the cast loses nothing.
std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t at) {
    if (at > b.size() || b.size() - at < 2) throw std::runtime_error("wav: header field at " + std::to_string(at) +
                                                                     " lies past the " + std::to_string(b.size()) +
                                                                     " bytes given");
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Compares four bytes, letter case and spaces included. A buffer too short for the tag answers
// false instead of throwing, so callers can probe unknown input with it.
bool TagAt(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
    return at <= b.size() && b.size() - at >= 4 && std::memcmp(b.data() + at, tag, 4) == 0;
}

// Bytes [start, start + dataSize) must lie inside the buffer.
void CheckData(std::span<const std::uint8_t> b, std::size_t start, std::size_t dataSize) {
    // Comparing with the remaining size avoids the overflow that start + dataSize could have. With
    // 100 bytes and start 44, a dataSize of 56 passes and 57 throws.
    if (start > b.size() || dataSize > b.size() - start)
        throw std::runtime_error("wav: truncated: " + std::to_string(dataSize) + " data bytes announced at " +
                                 std::to_string(start) + ", " +
                                 std::to_string(start > b.size() ? 0 : b.size() - start) + " present");
}

// FormatMD5 receives just the pointer, so the length is checked here to be sure that 16 digest
// bytes were written.
std::string Md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16)
        throw std::runtime_error("md5 failed");
    return ResFixManager::FormatMD5(digest);
}

}  // namespace

// Fills in the scene references that are not already set, so objects assigned beforehand are kept.
// A missing template or audio source does not stop the start: later uses test the handles again.
void SetMessageToText::VoiceStart() {
    engine::Settings::Main().MarkSecret(kSpeechAppIdKey);
    engine::SceneObject* canvas = engine::SceneObject::Find("Canvas", true);
    if (!_errorPrompt.Get()) {
        if (engine::Resources::Exists("Prefabs/UI/ErrorPrompt")) {
            engine::SceneObject* prompt = engine::Instantiate(
                engine::Resources::LoadTemplate("Prefabs/UI/ErrorPrompt"), canvas ? canvas->GetTransform() : nullptr);
            _errorPrompt = prompt;
        } else {
            engine::Log::Error("没有找到错误提示模板 Prefabs/UI/ErrorPrompt");
        }
    }
    // The prompt starts hidden, whether it was assigned before or has just been instantiated.
    if (auto* prompt = _errorPrompt.Get()) prompt->SetActive(false);
    if (!_source.Get()) {
        if (engine::SceneObject* audio = engine::SceneObject::Find("Audio Source", true))
            _source = audio->GetComponent<engine::AudioSource>();
    }
}

// Consumes the _isWrongDate flag. While another map is open the flag stays set, so the notice
// waits until the small map is current. Clearing it first makes one raised flag produce one
// notice.
void SetMessageToText::VoiceUpdate() {
    if (!_isWrongDate || AllState::_currentMap != ESenceInfo::smallMap) return;
    _isWrongDate = false;
    // True means that no clip has started for this notice yet. PlayVoice sets it to false when a
    // clip starts, and the timer below reads it.
    hasSound = true;
    // Copied because loading may outlast the selection; PlayVoice later compares this id with the
    // device selected at that moment.
    const std::string device = AllState::_currentStudentDeviceID;
    // A selection that left the roster has no error text to show.
    const StudentPageInfo* record = AllState::StudentPage.Find(device);
    const std::string text = record ? record->currentStudentWrongDate : std::string();
    SetPromptText(text);
    ShowPrompt(true);
    PlayVoice(text, device);
    // Closes the prompt after three seconds if no voice has started by then. If a clip starts
    // after one second, hasSound is false when the timer fires and EndErrorAudio closes the prompt
    // instead. The handle covers the case where this object is destroyed before the timer runs.
    Invoke(
        [self = engine::Handle<SetMessageToText>(this)] {
            if (auto* s = self.Get(); s && s->hasSound) s->ShowPrompt(false);
        },
        3.0f);
    engine::Log::Info("开始播放错误信息语音");
    SendAudioStatus("1");
    isPlayWrongDate = true;
}

// Shows and speaks a given text without the _isWrongDate flag. It sets no three-second timer, so
// hiding the prompt is left to EndErrorAudio once a clip has played.
void SetMessageToText::TestAudio(const std::string& text) {
    SetPromptText(text);
    ShowPrompt(true);
    PlayVoice(text, AllState::_currentStudentDeviceID);
}

// Looks for a held voice whose key contains the text or is contained in it: key "abc" serves both
// "ab" and "abcd". The first match in container order wins. Entries whose scene object is gone are
// erased during the walk, so the shared table changes although the method is const.
std::optional<std::string> SetMessageToText::ContainVoice(const std::string& text) const {
    // An empty string is a substring of any key, so without this test it would match the first
    // live voice.
    if (text.empty()) return std::nullopt;
    auto& held = AllState::_errorAudioObj;
    for (auto it = held.begin(); it != held.end();) {
        if (!it->second.Get()) {
            it = held.erase(it);
            continue;
        }
        const std::string& key = it->first;
        if (text.find(key) != std::string::npos || key.find(text) != std::string::npos) return key;
        ++it;
    }
    return std::nullopt;
}

// Swaps one character for another in the text sent to the speech service; "轧线轧" becomes "压线压". The
// table key and the file name keep the original text. The search resumes behind each replacement
// and uses string sizes, because one such character takes several bytes.
std::string SetMessageToText::ReplaceVoiceStr(const std::string& text) {
    static const std::string from = "轧";
    static const std::string to = "压";
    std::string out = text;
    for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
        out.replace(at, from.size(), to);
    return out;
}

// Tries three sources in order: a held voice object, a cached file, then the speech service.
// DownloadVoice and LoadVoice call back into this method when done, so a new text passes from
// download to file to object and is finally played by the first branch.
void SetMessageToText::PlayVoice(const std::string& text, const std::string& deviceId) {
    const std::optional<std::string> key = ContainVoice(text);
    if (text.empty()) return;  // matches nothing: neither loaded nor asked for
    if (key) {
        // Checked at the moment of playing, because the user may have changed map or device during
        // a download. The voice object stays in the table for a later notice.
        if (AllState::_currentMap != ESenceInfo::smallMap || AllState::_currentStudentDeviceID != deviceId) {
            engine::Log::Info("不是小地图或当前设备，不播放语音");
            return;
        }
        engine::SceneObject* voice = AllState::_errorAudioObj[*key].Get();
        engine::AudioSource* source = voice ? voice->GetComponent<engine::AudioSource>() : nullptr;
        ShowPrompt(true);
        engine::Log::Info("有声音对象，准备播放");
        isPlayWrongDate = true;
        // The previous voice is stopped before _source is replaced; afterwards this object would
        // no longer have a handle to it.
        if (auto* old = _source.Get()) old->Stop();
        if (!source || !source->clip()) {
            engine::Log::Error("声音对象没有音频 " + *key);
            return;
        }
        _source = source;
        source->Play();
        // Tells the three-second timer of VoiceUpdate to leave the prompt open, since
        // EndErrorAudio now closes it.
        hasSound = false;
        UpdateInfomation* panel = UpdateInfomation::Instance.Get();
        // During a call the clip still runs, just at volume zero, so the prompt, the status
        // messages and the end timer behave as usual. The volume is set in both cases because the
        // same source is reused for later notices.
        if (panel && panel->CallStateNow() != NewECallState::none) {
            source->volume = 0.0f;
            engine::Log::Info("播报声音大小为0");
        } else {
            source->volume = 1.0f;
            engine::Log::Info("播报声音大小为1");
        }
        // Ends the notice after the clip's own length instead of the fixed three seconds. The
        // handle makes the callback do nothing if this object is gone by then.
        Invoke(
            [self = engine::Handle<SetMessageToText>(this)] {
                if (auto* s = self.Get()) s->EndErrorAudio();
            },
            source->clip()->length());
        SendAudioStatus("1");
        return;
    }
    engine::Log::Info("没有声音对象");
    const std::string path = VoiceFilePath(text);
    // The error_code overload does not throw; a path that cannot be examined counts as absent and
    // leads to a download.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        engine::Log::Info("有声音文件,加载本地文件");
        StartRoutine(LoadVoice(text, deviceId, path));
    } else {
        engine::Log::Info("没有声音文件,下载语音文件");
        StartRoutine(DownloadVoice(text, deviceId));
    }
}

// Asks the service for an audio address, fetches that audio, checks it, caches it and hands over
// to PlayVoice. The strings are taken by value because the coroutine outlives its caller's
// arguments. Each failure is logged and ends the routine before anything is cached, so a later
// notice can try again.
engine::Routine SetMessageToText::DownloadVoice(std::string text, std::string deviceId) {
    const std::string spoken = ReplaceVoiceStr(text);
    const auto& settings = engine::Settings::Main();
    // A configured base may end in slashes; they are trimmed before kSpeechPath is appended.
    std::string base = settings.GetString(kSpeechBaseUrlKey, kDefaultSpeechBaseUrl);
    while (!base.empty() && base.back() == '/') base.pop_back();
    engine::HttpRequest request;
    request.method = engine::HttpMethod::Post;
    // The text travels in the query string, so it must be encoded: spaces, ampersands or Chinese
    // characters would otherwise break the address.
    request.url = base + kSpeechPath + "?speechText=" + engine::UrlEncode(spoken);
    request.body = std::string(1, '\x01');
    request.Header("hdeviceid", AllState::_currentStudentDeviceID);
    request.Header("appid", settings.GetString(kSpeechAppIdKey, kDefaultSpeechAppId));
    engine::Log::Info(request.url);
    auto speech = panels::Send(std::move(request));
    co_await speech->op;
    if (!speech->result.ok) {
        engine::Log::Error("获取声音网址失败1");
        engine::Log::Error("speech request: " + speech->result.error);
        co_return;
    }
    engine::Log::Info(speech->result.body);
    std::string audioUrl;
    {
        // Fields are used after their presence and type are checked, because get<std::string>()
        // throws on another JSON type. The address is copied out, so the parsed reply can be
        // released at the end of this block, before the next wait.
        nlohmann::json reply = engine::ParseBoundedJson(speech->result.body);
        const bool okMsg = reply.is_object() && reply.contains("msg") && reply["msg"].is_string() &&
                           reply["msg"].get<std::string>() == "OK";
        if (okMsg && reply.contains("result") && reply["result"].is_object()) {
            const auto& result = reply["result"];
            if (result.contains("speechAudio") && result["speechAudio"].is_string())
                audioUrl = result["speechAudio"].get<std::string>();
        }
        if (!okMsg) {
            engine::Log::Error("获取声音网址失败2");
            co_return;
        }
    }
    engine::Log::Info("声音网址=" + audioUrl);
    // The service names the file; only http and https are fetched.
    if (!panels::IsHttpUrl(audioUrl)) {
        engine::Log::Error("下载声音文件失败1");
        engine::Log::Error("speech audio: scheme not http or https");
        co_return;
    }
    auto audio = panels::Send(engine::HttpRequest::Get(audioUrl));
    co_await audio->op;
    if (!audio->result.ok) {
        engine::Log::Error("下载声音文件失败1");
        engine::Log::Error("speech audio: " + audio->result.error);
        co_return;
    }
    engine::Log::Info("下载声音文件成功");
    const std::string& body = audio->result.body;
    // The span only views the response body; audio must stay alive as long as bytes is used.
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    // Only audio that will load is cached: a bad download must not silence the text for good.
    std::string why;
    // The decoded result serves as a test and is dropped. The cache receives the bytes as
    // downloaded, and LoadVoice decodes them again.
    if (VoiceToWave(bytes, &why).empty()) {
        engine::Log::Error("加载声音资源失败 " + why);
        co_return;
    }
    // Built from the original text, not from spoken, because PlayVoice looks the file up by the
    // original.
    const std::string path = VoiceFilePath(text);
    std::error_code ec;
    // The error code is not examined here; if the folder is still missing, the write below reports
    // the failure.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string writeError;
    if (!engine::AtomicFile::Write(path, body, &writeError)) {
        engine::Log::Error("保存声音文件失败 " + path + " " + writeError);
        co_return;
    }
    co_await engine::Seconds(0.2);
    // The second pass normally finds the file just written and starts LoadVoice. It also checks
    // again for a held voice that may have appeared meanwhile.
    PlayVoice(text, deviceId);
}

// Turns a cached file into a scene object with an audio source, stores it under its text and calls
// PlayVoice, which then finds it. Arguments are taken by value because they must survive the wait
// for the file.
engine::Routine SetMessageToText::LoadVoice(std::string text, std::string deviceId, std::string path) {
    engine::HttpRequest request = engine::HttpRequest::Get("file://" + path);
    request.localFiles = true;
    auto file = panels::Send(std::move(request));
    co_await file->op;
    std::string why;
    // A failed read leaves the file in place; the removal further down is for content that was
    // read but gave no clip.
    if (!file->result.ok) {
        engine::Log::Error("加载声音资源" + path + "失败");
        engine::Log::Error("voice file: " + file->result.error);
        co_return;
    }
    const std::string& body = file->result.body;
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    engine::Log::Error("读取声音文件成功");
    std::vector<std::uint8_t> wave = VoiceToWave(bytes, &why);
    engine::AudioClipPtr clip;
    if (!wave.empty()) {
        // ToAudioClip reports a malformed header by throwing. Catching it here leaves clip null,
        // so conversion errors and header errors share one cleanup path.
        try {
            clip = ToAudioClip(wave, 0, "wav");
        } catch (const std::exception& e) {
            why = e.what();
        }
    }
    if (!clip) {
        // A cached file that cannot be read would keep the text silent: drop it,
        // so the next notice asks the service again.
        engine::Log::Error("加载声音资源" + path + "失败");
        engine::Log::Error("voice file: " + why);
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the coroutine.
        std::filesystem::remove(path, ec);
        co_return;
    }
    engine::SceneObject* parent = engine::SceneObject::Find("AudioParent", true);
    engine::SceneObject* voice = engine::SceneObject::Create(text, parent ? parent->GetTransform() : nullptr);
    auto* source = voice->AddComponent<engine::AudioSource>();
    // Playback is left to PlayVoice, which may still decline because the map or device has
    // changed.
    source->playOnAwake = false;
    source->SetClip(clip);
    // The full text is the key that ContainVoice compares with later texts. It must be stored
    // before the call below, or PlayVoice would find the file again and load it once more.
    AllState::_errorAudioObj[text] = voice;
    PlayVoice(text, deviceId);
}

// Runs when a clip's time is up. It stops a source that is still playing, hides the prompt and
// sends "0", the counterpart of the "1" sent at the start.
void SetMessageToText::EndErrorAudio() {
    if (auto* source = _source.Get(); source && source->isPlaying()) source->Stop();
    engine::Log::Info("错误信息语音结束");
    isPlayWrongDate = false;
    ShowPrompt(false);
    SendAudioStatus("0");
}

void SetMessageToText::ShowPrompt(bool show) {
    if (auto* prompt = _errorPrompt.Get()) prompt->SetActive(show);
}

// A missing prompt or label is passed over, so the voice can still play without any visible text.
void SetMessageToText::SetPromptText(const std::string& text) {
    if (auto* prompt = _errorPrompt.Get())
        if (auto* label = prompt->GetComponentInChildren<engine::Text>(true)) label->text = text;
}

void SetMessageToText::SendAudioStatus(const std::string& status) {
    NativeBridgeHelper::onRealPlayAudioStatus(SerializeHelper::ToJson(AudioStatus(status)));
}

// Keeps the text itself as file name when it is short enough and free of control characters and
// path separators; otherwise its MD5 takes its place, so "a/b" cannot point into another folder.
// The same text gives the same name, which is what makes the cache work. The limit counts bytes,
// not characters.
std::string SetMessageToText::VoiceFileName(const std::string& text) {
    bool plain = !text.empty() && text.size() <= kMaxVoiceFileName && text != "." && text != "..";
    // Bytes are read as unsigned, so the UTF-8 bytes of Chinese text, 0x80 and above, are not
    // mistaken for control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') plain = false;
    return (plain ? text : Md5Hex(text)) + ".mp3";
}

// Both the download and the lookup take their path from here, so they agree on where a text is
// cached.
std::string SetMessageToText::VoiceFilePath(const std::string& text) {
    return ResFixManager::DownLoadPath() + "/" + VoiceFileName(text);
}

// Judges by content, since cached names end in .mp3 whatever the service sent. An ID3 tag counts
// as MPEG because it precedes the frames. For a bare frame, FF FB passes: its top three bits are
// set, the version bits are 11 and the layer bits are 01, neither of them a reserved value.
SetMessageToText::VoiceAudio SetMessageToText::SniffVoiceAudio(std::span<const std::uint8_t> b) {
    if (TagAt(b, 0, "RIFF") && TagAt(b, 8, "WAVE")) return VoiceAudio::Wave;
    if (b.size() >= 3 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') return VoiceAudio::Mpeg;
    // MPEG frame sync: eleven set bits, a defined version and layer.
    if (b.size() >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[1] & 0x18) != 0x08 && (b[1] & 0x06) != 0)
        return VoiceAudio::Mpeg;
    return VoiceAudio::Unknown;
}

// Brings either format to WAV bytes for ToAudioClip. An empty result means failure, with the
// reason in error when a pointer is given. DownloadVoice uses it as a test, LoadVoice as the
// conversion.
std::vector<std::uint8_t> SetMessageToText::VoiceToWave(std::span<const std::uint8_t> bytes, std::string* error) {
    std::string why;
    std::vector<std::uint8_t> wave;
    switch (SniffVoiceAudio(bytes)) {
        case VoiceAudio::Wave: wave = engine::WaveFile::Rewrite(bytes, &why); break;
        case VoiceAudio::Mpeg: wave = engine::Mp3Decoder::DecodeToWav(bytes, &why); break;
        case VoiceAudio::Unknown: why = "neither a RIFF WAVE stream nor MPEG audio"; break;
    }
    // An empty result must carry a reason, even if the decoder gave none.
    if (wave.empty() && why.empty()) why = "no audio";
    if (error) *error = why;
    return wave;
}

// Names a format code. An unknown code gives a warning and an empty name, not an exception;
// ToAudioClip calls it for that warning and ignores the name.
std::string SetMessageToText::FormatCode(int code) {
    switch (code) {
        case 1: return "PCM";
        case 2: return "ADPCM";
        case 3: return "IEEE";
        case 7: return "μ-law";
        case 65534: return "WaveFormatExtensable";
        default:
            engine::Log::Warning("Unknown wav code format:" + std::to_string(code));
            return "";
    }
}

// Reads the format from fixed offsets, which presumes that "fmt " is the first chunk, at byte 12.
// It then locates the sample data, converts it to floats and builds the clip. Whatever does not
// fit throws, so the caller must catch.
engine::AudioClipPtr SetMessageToText::ToAudioClip(std::span<const std::uint8_t> bytes, int /*offsetSamples*/,
                                                   const std::string& name) {
    const std::uint32_t fmtSize = ReadU32(bytes, 16);
    const int code = ReadU16(bytes, 20);
    const int channels = ReadU16(bytes, 22);
    // Capped so that a rate above the int range cannot turn negative in the cast.
    const int sampleRate = static_cast<int>(std::min<std::uint32_t>(ReadU32(bytes, 24), INT32_MAX));
    const int bits = ReadU16(bytes, 34);
    FormatCode(code);

    // Where the data-size field lies: right after "fmt " for plain PCM,
    // found by walking the chunks for anything else.
    std::size_t sizeField = 0;
    if (code == 1) {
        // Calculated in 64 bits so that a huge fmtSize cannot wrap. With the usual size of 16 the
        // result is 40: the tag "data" is expected at 36, the size field at 40 and the samples
        // from 44.
        const std::uint64_t at = 24ull + fmtSize;
        if (at > bytes.size() || !TagAt(bytes, static_cast<std::size_t>(at) - 4, "data"))
            throw std::runtime_error("wav: inconsistent header: no \"data\" chunk after \"fmt \"");
        sizeField = static_cast<std::size_t>(at);
    } else {
        // Starts behind the 12 bytes of RIFF size and WAVE tag. A step covers at least the 8-byte
        // chunk header, so the walk ends at "data" or at the end of the buffer.
        std::size_t at = 12;
        while (true) {
            if (at > bytes.size() || bytes.size() - at < 8) throw std::runtime_error("wav: no \"data\" chunk");
            const std::uint32_t size = ReadU32(bytes, at + 4);
            if (TagAt(bytes, at, "data")) {
                sizeField = at + 4;
                break;
            }
            // Chunks are padded to an even length. A chunk at 12 with size 5 is followed by one at
            // 12 + 8 + 5 + 1 = 26.
            const std::uint64_t next = std::uint64_t(at) + 8 + size + (size & 1u);
            if (next > bytes.size()) throw std::runtime_error("wav: no \"data\" chunk");
            at = static_cast<std::size_t>(next);
        }
    }
    const std::size_t dataSize = ReadU32(bytes, sizeField);
    const std::size_t start = sizeField + 4;

    std::vector<float> values;
    // The bit depth selects the converter; the format code matters just at 32 bits, where 3 means
    // the samples are already floats. The converters check dataSize against the buffer themselves.
    switch (bits) {
        case 8: values = Convert8Bit(bytes, start, dataSize); break;
        case 16: values = Convert16Bit(bytes, start, dataSize); break;
        case 24: values = Convert24Bit(bytes, start, dataSize); break;
        case 32: values = Convert32Bit(bytes, start, dataSize, code == 3); break;
        default: throw std::runtime_error(std::to_string(bits) + " bit depth is not supported.");
    }
    if (channels < 1 || sampleRate <= 0)
        throw std::runtime_error("wav: inconsistent header: " + std::to_string(channels) + " channels at " +
                                 std::to_string(sampleRate) + " Hz");
    auto clip = engine::AudioClip::FromSamples(name, std::move(values), channels, sampleRate);
    if (!clip) throw std::runtime_error("wav: no clip for " + std::to_string(channels) + " channels");
    return clip;
}

// Maps 0 to -1.0, 128 to 0 and 255 to about 0.992.
std::vector<float> SetMessageToText::Convert8Bit(std::span<const std::uint8_t> b, std::size_t start,
                                                 std::size_t dataSize) {
    CheckData(b, start, dataSize);
    std::vector<float> out(dataSize);
    // Unsigned bytes, 128 is silence.
    for (std::size_t i = 0; i < dataSize; ++i) out[i] = (static_cast<int>(b[start + i]) - 128) / 128.0f;
    return out;
}

// Dividing by 32767 maps the largest sample to exactly 1.0, while -32768 lands slightly below
// -1.0. An odd last byte is ignored by the integer division.
std::vector<float> SetMessageToText::Convert16Bit(std::span<const std::uint8_t> b, std::size_t start,
                                                  std::size_t dataSize) {
    CheckData(b, start, dataSize);
    std::vector<float> out(dataSize / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t at = start + 2 * i;
        // The cast restores the sign: FF FF is first 65535 and becomes -1.
        const auto v = static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
        out[i] = static_cast<float>(v) / 32767.0f;
    }
    return out;
}

// Places the three bytes in the upper part of a 32-bit word, so the sample's sign bit becomes the
// word's sign bit without extra work. 00 00 40 gives 0x40000000 and so 0.5; 00 00 80 gives -1.0.
// One or two leftover bytes are ignored.
std::vector<float> SetMessageToText::Convert24Bit(std::span<const std::uint8_t> b, std::size_t start,
                                                  std::size_t dataSize) {
    CheckData(b, start, dataSize);
    std::vector<float> out(dataSize / 3);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t at = start + 3 * i;
        const std::uint32_t u = std::uint32_t(b[at]) << 8 | std::uint32_t(b[at + 1]) << 16 |
                                std::uint32_t(b[at + 2]) << 24;
        out[i] = static_cast<float>(static_cast<std::int32_t>(u) / 2147483648.0);
    }
    return out;
}

// Float samples are passed through as stored, neither scaled nor clamped; integer samples are
// divided by 2^31. Up to three leftover bytes are ignored.
std::vector<float> SetMessageToText::Convert32Bit(std::span<const std::uint8_t> b, std::size_t start,
                                                  std::size_t dataSize, bool isFloat) {
    CheckData(b, start, dataSize);
    std::vector<float> out(dataSize / 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t at = start + 4 * i;
        const std::uint32_t u = std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 |
                                std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24;
        if (isFloat) {
            float f;
            // Copying the bits reinterprets them as a float without breaking the aliasing rules; a
            // cast would convert the number instead.
            std::memcpy(&f, &u, 4);
            out[i] = f;
        } else {
            out[i] = static_cast<float>(static_cast<std::int32_t>(u) / 2147483648.0);
        }
    }
    return out;
}

