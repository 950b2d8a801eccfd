#include "engine/audio/SdlAudioBackend.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>
#include <span>

#include "engine/app/Log.h"
#include "engine/audio/AudioOutputStream.h"

namespace engine {
namespace {

// SDL's own notices ("you are using the disk driver") go to our log.
void ToLog(void*, int, SDL_LogPriority priority, const char* message) {
    const std::string text = std::string("audio: SDL: ") + (message ? message : "");
    if (priority >= SDL_LOG_PRIORITY_ERROR) Log::Warning(text);
    else Log::Debug(text);
}

// libasound prints every failed lookup straight to standard error (a dozen
// lines on a machine without a sound card); the reason SDL gives is enough.
extern "C" void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsa);
    dlclose(alsa);  // SDL keeps its own reference
}

}  // namespace

SdlAudioBackend::~SdlAudioBackend() { Close(); }

bool SdlAudioBackend::Open(const std::string& device, const AudioDeviceSpec& wanted, AudioDeviceSpec* obtained,
                           std::string* error) {
    Close();
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Close();
        return false;
    };
    SDL_LogSetOutputFunction(&ToLog, nullptr);
    SilenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(SDL_GetError());
    initialized_ = true;
    SilenceAlsa();  // SDL has loaded it now, when its driver is ALSA
    driver_ = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?";

    SDL_AudioSpec want{};
    want.freq = wanted.rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(wanted.bufferSamples);
    want.callback = &SdlAudioBackend::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Our rate follows the device's; SDL converts anything else (format, channels).
    device_ = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 0, &want, &have,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) {
        std::string why = SDL_GetError();
        if (!device.empty()) {
            // A name that is not there: say which ones are.
            std::string names;
            for (int i = 0, n = SDL_GetNumAudioDevices(0); i < n; ++i)
                if (const char* name = SDL_GetAudioDeviceName(i, 0))
                    names += (names.empty() ? "\"" : ", \"") + std::string(name) + "\"";
            why += names.empty() ? " (no named devices)" : " (devices: " + names + ")";
        }
        return fail(why);
    }
    name_ = device.empty() ? "default" : device;
    if (obtained) *obtained = AudioDeviceSpec{have.freq, have.samples};
    return true;
}

void SdlAudioBackend::Start(AudioOutputStream* stream) {
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    stream_ = stream;
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
}

void SdlAudioBackend::Close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for the device's thread
    device_ = 0;
    stream_ = nullptr;
    if (initialized_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initialized_ = false;
}

bool SdlAudioBackend::Lost() const {
    return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

std::string SdlAudioBackend::Describe() const { return driver_ + ": " + name_; }

void SdlAudioBackend::Callback(void* self, std::uint8_t* out, int bytes) {
    auto* backend = static_cast<SdlAudioBackend*>(self);
    if (!backend->stream_) {
        std::memset(out, 0, static_cast<std::size_t>(bytes));
        return;
    }
    backend->stream_->Render(std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(out),
                                                     static_cast<std::size_t>(bytes) / sizeof(std::int16_t)));
}

}  // namespace engine
