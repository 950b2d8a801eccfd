#pragma once
// A sound device as AudioOutput drives it: SdlAudioBackend for the system's
// sound, an in-process one in tests. Open leaves it silent; Start makes its
// thread pull from the stream; after Close returns the stream is not called.
#include <string>

namespace engine {

class AudioOutputStream;

struct AudioDeviceSpec {
    int rate = 48000;          // samples per second per channel
    int bufferSamples = 1024;  // per channel, per pull of the device
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // `device` empty: the system's default. False with the reason in `error`.
    virtual bool Open(const std::string& device, const AudioDeviceSpec& wanted, AudioDeviceSpec* obtained,
                      std::string* error) = 0;
    virtual void Start(AudioOutputStream* stream) = 0;
    virtual void Close() = 0;
    // The open device went away (unplugged, sound server gone).
    virtual bool Lost() const = 0;
    // What was opened, for the log ("pulseaudio: default").
    virtual std::string Describe() const = 0;
};

}  // namespace engine
