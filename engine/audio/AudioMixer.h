#pragma once
// What the sources played. Every start, stop, pause and end is logged with
// the time it happened (Time::UnscaledTime); while recording, the sounding
// samples are mixed into a stereo buffer that can be saved as a WAVE file.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixTap.h"

namespace engine {

enum class AudioEventKind { Start, OneShot, Pause, Resume, Stop, End, Loop };

struct AudioEvent {
    AudioEventKind kind;
    std::string clip;    // the clip's name
    std::string source;  // the source's object name
    double time = 0;     // unscaled loop time when it happened
    float position = 0;  // clip position in seconds at that moment
    float volume = 0;    // effective: source volume x listener volume, 0 when muted
};

class AudioMixer {
public:
    static std::vector<AudioEvent> Events();
    // Names of the clips started (Start and OneShot) in order.
    static std::vector<std::string> ClipsStarted();
    static void Clear();

    // Mixes what sounds from now on at this rate (stereo) until StopRecording.
    static void StartRecording(int sampleRate = 22050);
    static bool IsRecording();
    // The mix as a 16-bit stereo WAVE image covering the whole recording
    // time; recording ends. Empty when not recording.
    static std::vector<std::uint8_t> StopRecording();
    // StopRecording written to a file; false when it cannot be written.
    static bool StopRecordingTo(const std::string& path);

    // Called by sources.
    static void Report(AudioEvent event);
    // Mixes `clip` from clip time `from` over `dt` seconds of loop time ending
    // now, into the recording and to every tap.
    static void Mix(const AudioClipPtr& clip, float from, float dt, float pitch, float gain, bool loop);

    // The output device listens here (main thread). A tap is told of every
    // Mix until it is removed; it must not call the mixer back.
    static void AddTap(AudioMixTap* tap);
    static void RemoveTap(AudioMixTap* tap);
};

}  // namespace engine
