#pragma once
// Plays sound through one audio source of its own: local files, URLs (kept
// in a cache under the temporary cache folder's "Audios/") and sound effects
// from the packaged "SoundEffects/" folder (kept in memory after first use).
// MP3 data is decoded with libmpg123 into a WAVE image and read back with the
// bounds-checked WAVE reader. One clip at a time; effects play over it.
// Progress and end callbacks come from the per-frame update.
//
// URL cache: the file name is the URL's last path segment without its query
// (GetLastPath); when that is not one safe file-name component it is the
// MD5 of the URL plus the URL's extension. Only a successful (2xx) reply
// that decodes is cached, through a temporary file and a rename.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "foundation/SceneSingleton.h"
#include "managers/AudioParameter.h"
#include "managers/SoundEffect.h"

namespace qorvi::Manager {

class AudioManager : public qorvi::Common::SceneSingleton<AudioManager> {
public:
    using OnMp3PlayProcess = std::function<void(float time, float totalTime)>;
    using OnMp3PlayEnd = std::function<void()>;
    using OnMp3PlayLoaded = std::function<void(float totalTime)>;
    using OnMp3PlayDelegate = std::function<void(engine::AudioClipPtr)>;

    // Called once with the next clip that loads, then cleared.
    OnMp3PlayDelegate onMp3PlayCall;
    // Called whenever a load fails.
    std::function<void()> onMp3PlayErr;

    void PlayLocalMp3(const std::string& mp3Path, OnMp3PlayProcess playProcess = nullptr,
                      OnMp3PlayEnd playEnd = nullptr);
    void PlayUrl(const std::string& mp3Url, OnMp3PlayProcess playProcess = nullptr, OnMp3PlayEnd playEnd = nullptr);
    engine::Routine PlayLocalAudio(std::string mp3Path, bool autoPlay, OnMp3PlayProcess playProcess,
                                   OnMp3PlayEnd playEnd, OnMp3PlayLoaded playLoad);
    engine::Routine LoadPlayLocalAndCachedAudio(std::string mp3Url, bool autoPlay, OnMp3PlayProcess playProcess,
                                                OnMp3PlayEnd playEnd, OnMp3PlayLoaded playLoad);

    // The text after the last "/", cut at the first "?"; empty for an empty text.
    static std::string GetLastPath(const std::string& url);
    // The cache file of a URL (see above).
    std::string CachePathOf(const std::string& url) const;

    void PauseMp3();
    void ResumeMp3();
    void StopMp3();
    bool IsPlaying() const;
    void PlayAudioClip(engine::AudioClipPtr clip);

    void PlaySoundEffect(SoundEffect effectType, std::function<void()> playComplete = nullptr);
    engine::Routine PlayAndCacheSoundEffect(SoundEffect effectType, std::function<void()> playComplete);
    void PlayOpenSound() { PlaySoundEffect(SoundEffect::Open); }
    void PlayCloseSound() { PlaySoundEffect(SoundEffect::Close); }
    void PlayRightSound() { PlaySoundEffect(SoundEffect::Right); }

    engine::AudioSource* Source() const { return _audioSource.Get(); }
    const std::string& SoundEffectPath() const { return _soundEffectPath; }
    const std::string& AudioPath() const { return _audioPath; }
    bool IsPlayEnd() const { return _isPlayEnd; }
    bool IsEffectCached(SoundEffect effect) const { return _cachedAudioClipEffect.contains(effect); }

    void Awake() override;
    void Update() override;

private:
    void ClearCallbacks();
    void DropClip();
    void Fail();
    // The clip of received bytes: MP3 (by the path's ending) through the WAVE
    // image, else the given type's decoder. Null with `error` when undecodable.
    static engine::AudioClipPtr MakeClip(const std::vector<std::uint8_t>& bytes, const std::string& path,
                                         engine::AudioClipPtr decoded, std::string* error);
    // False (logged, onMp3PlayErr told) when there is no audio source to play on.
    bool Start(engine::AudioClipPtr clip, bool autoPlay, OnMp3PlayProcess playProcess, OnMp3PlayEnd playEnd,
               const OnMp3PlayLoaded& playLoad);

    std::map<SoundEffect, engine::AudioClipPtr> _cachedAudioClipEffect;
    std::map<int, AudioParameter> _cachedAudioParameter;
    std::string _soundEffectPath;
    std::string _audioPath;
    engine::Handle<engine::AudioSource> _audioSource;
    OnMp3PlayEnd _onMp3PlayEndCallback;
    OnMp3PlayEnd _onMp3PlayLoaded;
    OnMp3PlayProcess _onMp3PlayProcessCallback;
    bool _isLoop = false;
    bool _isPlayEnd = false;
};

}  // namespace qorvi::Manager
