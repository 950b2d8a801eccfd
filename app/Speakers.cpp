/*
 * Opens the sound device unless the run is muted, at a volume checked against the range 0 to 1.
 */
#include "app/Speakers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/app/Log.h"
#include "engine/app/Settings.h"

namespace groundscreen {
namespace {

float OutputVolume(const engine::Settings& settings) {
    if (!settings.Has(kOutputVolumeKey)) return 1.0f;
    // NaN as the fallback cannot be mistaken for a real volume, and it fails both comparisons
    // below.
    const double v = settings.GetDouble(kOutputVolumeKey, std::nan(""));
    if (v >= 0.0 && v <= 1.0) return static_cast<float>(v);
    // A volume of 1.5 becomes 1, -2 becomes 0 and NaN becomes 1. The result is exactly 0 or 1
    // here, so the message needs only those two texts.
    const float used = std::isnan(v) ? 1.0f : static_cast<float>(std::clamp(v, 0.0, 1.0));
    engine::Log::Warning(std::string("audio: ") + kOutputVolumeKey + " must be a number from 0 to 1, not \"" +
                         settings.GetString(kOutputVolumeKey) + "\"; using " + (used == 0.0f ? "0" : "1"));
    return used;
}

}  // namespace

std::unique_ptr<engine::AudioOutput> OpenSpeakers(engine::Loop& loop, const CommandLine& line) {
    if (line.mute) {
        engine::Log::Info("audio: muted (--mute); no sound device opened");
        return nullptr;
    }
    engine::AudioOutputOptions options;
    options.device = line.audioDevice;
    options.volume = OutputVolume(engine::Settings::Main());
    return std::make_unique<engine::AudioOutput>(loop, options);
}

}  // namespace groundscreen
