#pragma once
// Ogg Vorbis from bytes in memory, through libvorbisfile.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class VorbisDecoder {
public:
    // Nothing (and the reason in error) when the bytes are not Ogg Vorbis.
    static std::shared_ptr<AudioClip> DecodeToClip(std::span<const std::uint8_t> bytes, const std::string& name,
                                                   std::string* error = nullptr);
};

}  // namespace engine
