#pragma once
// The system's sound through SDL2's audio alone (the window is GLFW's): the
// driver is SDL's choice (PulseAudio, PipeWire, ALSA...) unless SDL_AUDIODRIVER
// names one; "disk" writes what it plays into a file, "dummy" discards it.
#include <cstdint>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

class SdlAudioBackend : public AudioBackend {
public:
    SdlAudioBackend() = default;
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    bool Open(const std::string& device, const AudioDeviceSpec& wanted, AudioDeviceSpec* obtained,
              std::string* error) override;
    void Start(AudioOutputStream* stream) override;
    void Close() override;
    bool Lost() const override;
    std::string Describe() const override;

private:
    static void Callback(void* self, std::uint8_t* out, int bytes);

    std::uint32_t device_ = 0;
    bool initialized_ = false;
    std::string driver_;
    std::string name_;
    AudioOutputStream* stream_ = nullptr;  // set before the device starts pulling
};

}  // namespace engine
