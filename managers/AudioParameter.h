#pragma once
// A play request's settings (declared; nothing fills it yet).
#include <functional>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Handle.h"

namespace qorvi::Manager {

struct AudioParameter {
    std::string audioPath;
    engine::Handle<engine::AudioSource> _audioSource;
    bool autoPlay = false;
    std::function<void(float, float)> _playProcess;
    std::function<void()> _playEnd;
    std::function<void(float)> _playLoad;
};

}  // namespace qorvi::Manager
