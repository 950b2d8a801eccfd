/*
 * Fetches, decodes and plays audio on one source. A play request looks for a file on disk first
 * and otherwise downloads; both routes turn the bytes into a clip in MakeClip and hand it to
 * Start, which sets the source and installs the progress and end callbacks. Update then watches
 * the source each frame and drives those callbacks. Sound effects take a separate path: they are
 * played as one-shots, bypass Start and are kept in memory by effect type. Awake must run first,
 * since it sets the source and both folder paths.
 */
#include "managers/AudioManager.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "engine/app/Application.h"
#include "engine/app/AtomicFile.h"
#include "engine/app/Log.h"
#include "engine/audio/AudioRequest.h"
#include "engine/audio/Mp3Decoder.h"
#include "engine/audio/WaveFile.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/SceneObject.h"
#include "engine/http/HttpClient.h"
#include "foundation/PlatformUtil.h"
#include "foundation/TimerUtil.h"
#include "net/HttpDoor.h"

namespace qorvi::Manager {
namespace {

std::string Lower(std::string s) {
    // The cast matters: tolower is undefined for negative values, which bytes above 0x7f would be
    // where char is signed.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The path part of a URL: no query, no fragment.
std::string UrlPath(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

// By the lower-cased ending: wav, else ogg, else MPEG.
engine::AudioType TypeOf(const std::string& path) {
    std::string p = Lower(UrlPath(path));
    if (EndsWith(p, "wav")) return engine::AudioType::Wav;
    if (EndsWith(p, "ogg")) return engine::AudioType::OggVorbis;
    return engine::AudioType::Mpeg;
}

// Accepts one plain path component of at most 200 bytes. Comparing as unsigned char lets UTF-8
// bytes of 0x80 and above through; as signed values they would fall below 0x20 and be refused.
bool IsSafeFileName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return c == '/' || c == '\\' || c < 0x20 || c == 0x7f;
    });
}

std::string Md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so the byte 0xa7 becomes "a7"; the 16 bytes of an MD5 digest give 32
        // characters.
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// ".mp3" of ".../a.mp3?x": a short alphanumeric extension of the last path segment, or none.
std::string UrlExtension(const std::string& url) {
    // The extension is kept for hashed cache names because PlayLocalAudio later picks the decoder
    // from the file's ending. "x/a.mp3?v=2" gives ".mp3"; "x/a." and "x/a" give none.
    std::string path = UrlPath(url);
    std::string last = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    auto dot = last.find_last_of('.');
    if (dot == std::string::npos || dot + 1 == last.size()) return {};
    std::string ext = last.substr(dot + 1);
    if (ext.size() > 8 || !std::all_of(ext.begin(), ext.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        return {};
    return "." + ext;
}

}  // namespace

void AudioManager::Awake() {
    _cachedAudioClipEffect.clear();
    _cachedAudioParameter.clear();
    _audioSource = Owner()->GetOrAddComponent<engine::AudioSource>();
    if (auto* source = _audioSource.Get()) source->playOnAwake = false;
    // Both folders end in a slash because file names are appended to them directly.
    _soundEffectPath = engine::Application::packagedDataPath() + "/SoundEffects/";
    _audioPath = engine::Application::temporaryCachePath() + "/Audios/";
}

std::string AudioManager::GetLastPath(const std::string& url) {
    if (url.empty()) return {};
    std::string last = url.substr(url.find_last_of('/') == std::string::npos ? 0 : url.find_last_of('/') + 1);
    // Without a "?" the search returns npos and substr keeps the whole segment: "x/b.mp3" and
    // "x/b.mp3?v=2" both give "b.mp3".
    return last.substr(0, last.find('?'));
}

std::string AudioManager::CachePathOf(const std::string& url) const {
    std::string name = GetLastPath(url);
    // For "x/" the last segment is empty and is refused, so the name becomes the 32 hex digits of
    // the whole URL, with no extension to add.
    if (!IsSafeFileName(name)) name = Md5Hex(url) + UrlExtension(url);
    return _audioPath + name;
}

// Only the callbacks tied to one playback are dropped; the public onMp3PlayCall and onMp3PlayErr
// stay set.
void AudioManager::ClearCallbacks() {
    _onMp3PlayProcessCallback = nullptr;
    _onMp3PlayEndCallback = nullptr;
}

void AudioManager::DropClip() {
    if (auto* source = _audioSource.Get(); source && source->clip()) source->SetClip(nullptr);
}

void AudioManager::Fail() {
    if (onMp3PlayErr) onMp3PlayErr();
    ClearCallbacks();
}

void AudioManager::PlayLocalMp3(const std::string& mp3Path, OnMp3PlayProcess playProcess, OnMp3PlayEnd playEnd) {
    // The old callbacks and clip go before the new load starts, so Update cannot report the
    // previous clip while the new one is on its way.
    ClearCallbacks();
    DropClip();
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined counts as not a file,
    // and the search moves on to the cache and then to a download.
    if (std::filesystem::is_regular_file(mp3Path, ec)) {
        StartRoutine(PlayLocalAudio(mp3Path, true, std::move(playProcess), std::move(playEnd), nullptr));
        return;
    }
    std::string cached = CachePathOf(mp3Path);
    if (std::filesystem::is_regular_file(cached, ec)) {
        StartRoutine(PlayLocalAudio(cached, true, std::move(playProcess), std::move(playEnd), nullptr));
        return;
    }
    std::filesystem::create_directories(_audioPath, ec);
    StartRoutine(LoadPlayLocalAndCachedAudio(mp3Path, true, std::move(playProcess), std::move(playEnd), nullptr));
}

void AudioManager::PlayUrl(const std::string& mp3Url, OnMp3PlayProcess playProcess, OnMp3PlayEnd playEnd) {
    ClearCallbacks();
    DropClip();
    std::error_code ec;
    std::string cached = CachePathOf(mp3Url);
    // A cached copy is played as a local file, without a request to the server.
    if (std::filesystem::is_regular_file(cached, ec)) {
        StartRoutine(PlayLocalAudio(cached, true, std::move(playProcess), std::move(playEnd), nullptr));
        return;
    }
    std::filesystem::create_directories(_audioPath, ec);
    StartRoutine(LoadPlayLocalAndCachedAudio(mp3Url, true, std::move(playProcess), std::move(playEnd), nullptr));
}

engine::AudioClipPtr AudioManager::MakeClip(const std::vector<std::uint8_t>& bytes, const std::string& path,
                                            engine::AudioClipPtr decoded, std::string* error) {
    // The ".mp3" ending decides before the already decoded clip is looked at, so such data goes
    // through the WAVE image even when a clip was supplied. Other data uses the supplied clip, or
    // is decoded here when there is none, as after a download.
    if (EndsWith(Lower(UrlPath(path)), ".mp3")) {
        std::vector<std::uint8_t> wav = engine::Mp3Decoder::DecodeToWav(bytes, error);
        if (wav.empty()) return nullptr;
        auto file = engine::WaveFile::Read(wav, error);
        return file ? file->ToClip("wav") : nullptr;
    }
    if (decoded) return decoded;
    return engine::AudioRequest::Decode(bytes, TypeOf(path), GetLastPath(UrlPath(path)), error);
}

bool AudioManager::Start(engine::AudioClipPtr clip, bool autoPlay, OnMp3PlayProcess playProcess,
                         OnMp3PlayEnd playEnd, const OnMp3PlayLoaded& playLoad) {
    engine::AudioSource* source = _audioSource.Get();
    if (!source) {
        engine::Log::Error("AudioSource is null");
        if (onMp3PlayErr) onMp3PlayErr();
        return false;
    }
    // Also used with autoPlay false, which leaves the clip set but stopped. The length is reported
    // through playLoad before the per-frame callbacks are installed.
    source->SetClip(clip);
    if (autoPlay)
        source->Play();
    else
        source->Stop();
    _isPlayEnd = false;
    if (playLoad) playLoad(clip->length());
    if (onMp3PlayCall) {
        // Moved out and cleared before the call, so a handler that registers itself for the next
        // clip is not wiped. The explicit null is needed because a moved-from std::function has an
        // unspecified state.
        auto call = std::move(onMp3PlayCall);
        onMp3PlayCall = nullptr;
        call(clip);
    }
    _onMp3PlayProcessCallback = std::move(playProcess);
    _onMp3PlayEndCallback = std::move(playEnd);
    return true;
}

engine::Routine AudioManager::PlayLocalAudio(std::string mp3Path, bool autoPlay, OnMp3PlayProcess playProcess,
                                             OnMp3PlayEnd playEnd, OnMp3PlayLoaded playLoad) {
    auto request = engine::AudioRequest::GetAudioClip("file:///" + mp3Path, TypeOf(mp3Path));
    request->Send();
    engine::WaitAwaiter loaded = engine::Wait(request);
    co_await loaded;
    std::string error = request->error();
    engine::AudioClipPtr clip;
    // MakeClip writes to the same error text, so the check below covers a failed read and a failed
    // decode alike.
    if (error.empty()) clip = MakeClip(request->data(), mp3Path, request->clip(), &error);
    if (!clip) {
        engine::Log::Error("playLocalAudio________playLocalAudio failed" + (error.empty() ? "decode" : error));
        Fail();
        co_return;
    }
    if (!Start(clip, autoPlay, std::move(playProcess), std::move(playEnd), playLoad)) co_return;
    engine::Log::Info("playLocalAudio Play");
}

engine::Routine AudioManager::LoadPlayLocalAndCachedAudio(std::string mp3Url, bool autoPlay,
                                                          OnMp3PlayProcess playProcess, OnMp3PlayEnd playEnd,
                                                          OnMp3PlayLoaded playLoad) {
    auto done = engine::AsyncOperation::Create();
    // Empty until the reply arrives. Shared ownership lets the HTTP callback write to it
    // independently of the routine's own locals.
    auto reply = std::make_shared<std::optional<engine::HttpResult>>();
    engine::HttpRequest get = engine::HttpRequest::Get(mp3Url);
    // The aliasing constructor makes a const void pointer that shares ownership with done, so the
    // weak owner stays valid as long as something holds done.
    get.owner = std::weak_ptr<const void>(std::shared_ptr<const void>(done, done.get()));
    net::HttpDoor::Send(std::move(get), [done, reply](const engine::HttpResult& r) {
        *reply = r;
        // The reply is stored before completing, because completion releases the routine that
        // reads it.
        done->Complete();
    });
    engine::WaitAwaiter replied = engine::Wait(done);
    co_await replied;
    // An HTTP error status is a failure like a network error: nothing plays, nothing is cached.
    if (!(*reply)->ok) {
        engine::Log::Error("loadPlayLocalAudio failed" + mp3Url + " (" + (*reply)->error + ")");
        Fail();
        co_return;
    }
    std::vector<std::uint8_t> bytes((*reply)->body.begin(), (*reply)->body.end());
    std::string error;
    // Decoding comes before the cache write, so a successful reply that is not playable audio
    // never becomes a cache file.
    engine::AudioClipPtr clip = MakeClip(bytes, mp3Url, nullptr, &error);
    if (!clip) {
        engine::Log::Error("loadPlayLocalAudio failed" + mp3Url + " (decode: " + error + ")");
        Fail();
        co_return;
    }
    if (!Start(clip, autoPlay, std::move(playProcess), std::move(playEnd), playLoad)) co_return;
    std::string target = CachePathOf(mp3Url);
    engine::Log::Info("loadPlayLocalAudio____toFilepath____" + target);
    std::error_code ec;
    // The folder error is not examined here; if the folder is unusable, the write below fails and
    // is logged. By then the clip is already set on the source, so a failed write costs only the
    // cached copy and Fail is not called.
    std::filesystem::create_directories(_audioPath, ec);
    std::string writeError;
    if (!engine::AtomicFile::Write(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                   &writeError)) {
        engine::Log::Error("loadPlayLocalAudio: cache write: " + target + ": " + writeError);
        co_return;
    }
    engine::Log::Info("loadPlayLocalAudio Play and save");
}

void AudioManager::Update() {
    engine::AudioSource* source = _audioSource.Get();
    if (!source || !source->clip()) return;
    // Holding the clip keeps its length readable even if a callback replaces the clip on the
    // source.
    engine::AudioClipPtr clip = source->clip();
    if (source->isPlaying()) {
        _isPlayEnd = false;
        if (_onMp3PlayProcessCallback) _onMp3PlayProcessCallback(source->time(), clip->length());
        return;
    }
    // A source that is not playing is either finished or paused, and the position tells which: 10
    // of 10 seconds is the end, 4 of 10 is not. Removing the clip makes the next update return
    // early, so the end is reported once.
    if (source->time() >= clip->length()) {
        _isPlayEnd = true;
        if (!_isLoop) source->SetClip(nullptr);
        engine::Log::Info("mp3 play end");
        // The callback is moved out first so that it may start another playback or clear the
        // callbacks without destroying the function that is running.
        if (auto end = std::move(_onMp3PlayEndCallback)) {
            _onMp3PlayEndCallback = nullptr;
            end();
        }
    }
    _onMp3PlayProcessCallback = nullptr;
}

void AudioManager::PauseMp3() {
    if (auto* source = _audioSource.Get(); source && source->isPlaying()) source->Pause();
}

void AudioManager::ResumeMp3() {
    engine::AudioSource* source = _audioSource.Get();
    if (!source || !source->clip() || source->isPlaying()) return;
    // A clip paused at 4 of 10 seconds goes on; one that has reached its end is not restarted.
    if (source->time() < source->clip()->length() && (_isLoop || !_isPlayEnd)) source->Play();
}

void AudioManager::StopMp3() {
    if (auto* source = _audioSource.Get(); source && source->isPlaying() && source->clip()) {
        source->Stop();
        source->SetClip(nullptr);
    }
    // Done even when nothing is playing, so the end callback does not fire for a playback that was
    // stopped.
    ClearCallbacks();
}

bool AudioManager::IsPlaying() const {
    auto* source = _audioSource.Get();
    return source && source->isPlaying();
}

void AudioManager::PlayAudioClip(engine::AudioClipPtr clip) {
    ClearCallbacks();
    // A null clip drops the callbacks but leaves the source as it is.
    if (!clip) return;
    if (auto* source = _audioSource.Get()) {
        source->SetClip(std::move(clip));
        source->Play();
    }
}

void AudioManager::PlaySoundEffect(SoundEffect effectType, std::function<void()> playComplete) {
    ClearCallbacks();
    auto it = _cachedAudioClipEffect.find(effectType);
    if (it == _cachedAudioClipEffect.end()) {
        // The first use of an effect loads it and the routine itself waits to call playComplete;
        // later uses play from memory and leave that to a timer of the clip's length.
        StartRoutine(PlayAndCacheSoundEffect(effectType, std::move(playComplete)));
        return;
    }
    engine::AudioSource* source = _audioSource.Get();
    if (!source) {
        engine::Log::Error("AudioSource is null");
        return;
    }
    source->PlayOneShot(it->second);
    if (playComplete)
        qorvi::Util::TimerUtil::AddTimer(it->second->length(), "", false, true)
            ->OnCompleted(qorvi::Action(std::move(playComplete)));
}

engine::Routine AudioManager::PlayAndCacheSoundEffect(SoundEffect effectType, std::function<void()> playComplete) {
    std::string path = _soundEffectPath + refl::EnumToString(effectType) + ".wav";
    std::string url = qorvi::Util::PlatformUtil::IsAndroid() ? path : "file:///" + path;
    engine::Log::Info("playAndCacheSoundEffect________mp3Path" + url);
    auto request = engine::AudioRequest::GetAudioClip(url, TypeOf(path));
    request->Send();
    engine::WaitAwaiter loaded = engine::Wait(request);
    co_await loaded;
    std::string error = request->error();
    engine::AudioClipPtr clip;
    if (error.empty()) clip = MakeClip(request->data(), path, request->clip(), &error);
    // A failed effect is logged without calling playComplete. Nothing is cached, so the next
    // request for it loads again.
    if (!clip) {
        engine::Log::Error("playAndCacheSoundEffect________playLocalAudio failed" + error);
        co_return;
    }
    engine::AudioSource* source = _audioSource.Get();
    if (!source) {
        engine::Log::Error("AudioSource is null");
        co_return;
    }
    source->PlayOneShot(clip);
    // Two requests for the same effect can both be loading before either is cached; the later one
    // simply replaces the entry.
    _cachedAudioClipEffect.insert_or_assign(effectType, clip);
    if (playComplete) {
        co_await engine::Seconds(clip->length());
        playComplete();
    }
}

}  // namespace qorvi::Manager
