#pragma once
// The program's sound device: the system's default, or --audio-device NAME;
// none with --mute. The output volume is the setting "audio.outputVolume".
#include <memory>

#include "app/CommandLine.h"
#include "engine/audio/AudioOutput.h"

namespace engine {
class Loop;
}

namespace groundscreen {

inline constexpr const char* kOutputVolumeKey = "audio.outputVolume";

// Null with --mute (one log line says so); otherwise the device, playing or
// silent when none could be opened.
std::unique_ptr<engine::AudioOutput> OpenSpeakers(engine::Loop& loop, const CommandLine& line);

}  // namespace groundscreen
