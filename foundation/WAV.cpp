/*
 * The constructor turns a WAVE byte image into float samples in one go: it takes the fixed header
 * fields, walks the chunks to "data", sizes the channels from the bytes that remain, then converts
 * them in a single pass. ReadU32 and IsData guard the header reads by throwing; the sample loop
 * has no checks of its own and relies on the whole-frame test before it.
 */
#include "foundation/WAV.h"

#include <stdexcept>

namespace qorvi::Util {
namespace {

std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    // The offset is tested first because the subtraction is unsigned and would wrap to a huge
    // number for an offset past the end.
    if (offset > bytes.size() || bytes.size() - offset < 4)
        throw std::out_of_range("WAV: 4 bytes at " + std::to_string(offset) + " lie outside " +
                                std::to_string(bytes.size()) + " bytes");
    const auto* p = bytes.data() + offset;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool IsData(std::span<const std::uint8_t> bytes, std::uint64_t pos) {
    if (pos > bytes.size() || bytes.size() - pos < 4)
        throw std::out_of_range("WAV: no \"data\" chunk before the end of " + std::to_string(bytes.size()) +
                                " bytes");
    const auto* p = bytes.data() + pos;
    return p[0] == 'd' && p[1] == 'a' && p[2] == 't' && p[3] == 'a';
}

}  // namespace

float WAV::bytesToFloat(std::uint8_t firstByte, std::uint8_t secondByte) {
    // The second byte is the high one: 0x00, 0x80 gives 0x8000, which is -32768 as int16 and -1.0
    // as the result; 0xFF, 0x7F gives 32767, just under 1.0.
    const auto s = static_cast<std::int16_t>(static_cast<std::uint16_t>(secondByte << 8 | firstByte));
    return static_cast<float>(s) / 32768.0f;
}

int WAV::bytesToInt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<int>(ReadU32(bytes, offset));
}

WAV::WAV(std::span<const std::uint8_t> wav) {
    if (wav.size() < 28)
        throw std::out_of_range("WAV: " + std::to_string(wav.size()) + " bytes end before the sample rate");
    ChannelCount = wav[22];
    Frequency = static_cast<int>(ReadU32(wav, 24));

    // Chunk sizes are unsigned and the position is 64-bit, so no size can
    // move the walk backwards or wrap it round.
    std::uint64_t pos = 12;
    while (!IsData(wav, pos)) pos += 8ull + ReadU32(wav, pos + 4);
    pos += 8;
    // IsData vouched only for the four id bytes, so the size field after them still has to be
    // tested before the unsigned subtraction below.
    if (pos > wav.size()) throw std::out_of_range("WAV: the \"data\" chunk header runs past the end");

    const std::uint64_t bytes = wav.size() - pos;
    const bool stereo = ChannelCount == 2;
    const std::uint64_t frame = stereo ? 4 : 2;
    // Ten sample bytes in stereo leave 10 % 4 = 2 over and are refused; as mono they are five
    // samples.
    if (bytes % frame != 0)
        throw std::out_of_range("WAV: " + std::to_string(bytes) + " sample bytes are not whole " +
                                std::to_string(frame) + "-byte frames");
    if (bytes / frame > static_cast<std::uint64_t>(INT32_MAX)) throw std::out_of_range("WAV: too many samples");
    SampleCount = static_cast<int>(bytes / frame);

    LeftChannel.assign(static_cast<std::size_t>(SampleCount), 0.0f);
    if (stereo) RightChannel.emplace(static_cast<std::size_t>(SampleCount), 0.0f);
    const std::uint8_t* p = wav.data() + pos;
    for (int i = 0; i < SampleCount; ++i) {
        LeftChannel[static_cast<std::size_t>(i)] = bytesToFloat(p[0], p[1]);
        p += 2;
        if (stereo) {
            (*RightChannel)[static_cast<std::size_t>(i)] = bytesToFloat(p[0], p[1]);
            p += 2;
        }
    }
}

std::string WAV::ToString() const {
    return "[WAV: LeftChannel=float[], RightChannel=" + std::string(RightChannel ? "float[]" : "") +
           ", ChannelCount=" + std::to_string(ChannelCount) + ", SampleCount=" + std::to_string(SampleCount) +
           ", Frequency=" + std::to_string(Frequency) + "]";
}

}  // namespace qorvi::Util
