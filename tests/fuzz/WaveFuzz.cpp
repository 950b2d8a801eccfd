// Both WAV readers: the engine's (every PCM and float layout, with a
// canonical rewrite that must read again) and the foundation's 16-bit one.
#include <stdexcept>

#include "engine/audio/WaveFile.h"
#include "foundation/WAV.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    if (auto wave = engine::WaveFile::Read(bytes, &error)) {
        auto again = engine::WaveFile::Rewrite(bytes);
        FUZZ_CHECK(!again.empty(), fuzz::Text(data, size));
        FUZZ_CHECK(engine::WaveFile::Read(again).has_value(), fuzz::Text(data, size));
    }
    try {
        qorvi::Util::WAV wav(bytes);
        FUZZ_CHECK(static_cast<int>(wav.LeftChannel.size()) == wav.SampleCount, fuzz::Text(data, size));
    } catch (const std::out_of_range&) {
        // the reader's refusal
    }
    return 0;
}
