// Writes a short mono 16-bit PCM WAVE prompt: a tone with soft edges.
//   gs_tonegen OUT.wav FREQUENCY_HZ MILLISECONDS
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Computes a sine tone sample by sample into a byte string, puts a 44-byte WAVE header before it
// and writes both at once. The samples come first because the header holds their total size. Put16
// and Put32 emit every number lowest byte first, as RIFF requires.
void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
void Put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gs_tonegen OUT.wav FREQUENCY_HZ MILLISECONDS\n");
        return 2;
    }
    const double frequency = std::atof(argv[2]);
    const int ms = std::atoi(argv[3]);
    // Text without a leading number reads as 0 and is refused here too. The upper limit also keeps
    // rate * ms below within 32 bits.
    if (frequency <= 0 || ms <= 0 || ms > 10000) {
        std::fprintf(stderr, "gs_tonegen: bad frequency or length\n");
        return 2;
    }
    constexpr std::uint32_t rate = 16000;
    // Multiplying first keeps the precision: 250 ms gives 4,000 samples.
    const std::uint32_t count = rate * static_cast<std::uint32_t>(ms) / 1000;
    const std::uint32_t fade = rate / 100;  // 10 ms edges, no clicks
    std::string data;
    data.reserve(count * 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        double gain = 0.5;
        if (i < fade) gain *= static_cast<double>(i) / fade;
        // Separate from the fade-in, so both apply to tones under 20 ms: sample 80 of 160 gets 0.5
        // * 0.5 * 0.5 = 0.125.
        if (count - i < fade) gain *= static_cast<double>(count - i) / fade;
        const double s = gain * std::sin(2.0 * 3.14159265358979323846 * frequency * i / rate);
        // The peak is about 16,384, well within 16 bits; the unsigned cast keeps a negative
        // sample's bit pattern.
        Put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767.0))));
    }
    std::string out = "RIFF";
    // The size leaves out the first 8 bytes: 8,000 bytes of samples give 8,036.
    Put32(out, 36 + static_cast<std::uint32_t>(data.size()));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);          // PCM
    Put16(out, 1);          // mono
    Put32(out, rate);
    Put32(out, rate * 2);   // byte rate
    Put16(out, 2);          // block align
    Put16(out, 16);         // bits
    out += "data";
    Put32(out, static_cast<std::uint32_t>(data.size()));
    out += data;
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "gs_tonegen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
