/*
 * Supplies what simulator tests feed to the code under test: byte frames built in memory and a
 * configuration file on disk. Channel values are packed into a state frame high byte first and the
 * checksum is worked out last, once the summed bytes are final. Frames can then be joined into one
 * stream. The folder object ties a directory to the running test's name, holds no ini until Write
 * is called, and removes everything when it goes out of scope.
 */
#pragma once
// Frames and a configuration folder for the simulator tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace simtest {

struct Channels {
    int16_t wheel = 0;
    uint16_t throttle = 0, brake = 0, clutch = 0, handbrake = 0, spareA = 0, spareB = 0;
    uint16_t a = 0, b = 0;
    uint8_t c = 0;
};

// Big-endian: 0x1234 at 2 puts 0x12 in byte 2 and 0x34 in byte 3. The vector must already reach at
// + 1, since nothing grows it.
inline void PutWord(std::vector<uint8_t>& f, std::size_t at, uint16_t v) {
    f[at] = static_cast<uint8_t>(v >> 8);
    f[at + 1] = static_cast<uint8_t>(v & 0xFF);
}

// A 23-byte state frame with its checksum (unless `checksum` is given).
inline std::vector<uint8_t> StateFrame(const Channels& ch, int checksum = -1) {
    std::vector<uint8_t> f(23, 0);
    f[0] = 0x55;
    f[1] = 0x14;
    PutWord(f, 2, static_cast<uint16_t>(ch.wheel));
    PutWord(f, 4, ch.throttle);
    PutWord(f, 6, ch.brake);
    PutWord(f, 8, ch.clutch);
    PutWord(f, 10, ch.handbrake);
    PutWord(f, 12, ch.spareA);
    PutWord(f, 14, ch.spareB);
    PutWord(f, 16, ch.a);
    PutWord(f, 18, ch.b);
    f[20] = ch.c;
    int sum = 0;
    for (int i = 1; i <= 20; ++i) sum += f[i];
    // The sum leaves out the head byte, so an all-zero Channels gives 0x14 from byte 1 alone.
    // Passing 0 or more stores that value instead, which lets a test forge a mismatch.
    f[21] = static_cast<uint8_t>(checksum >= 0 ? checksum : sum % 256);
    f[22] = 0x16;
    return f;
}

inline std::vector<uint8_t> KeyFrame(uint8_t fill = 0x33) {
    std::vector<uint8_t> f(24, fill);
    f[0] = 0x56;
    f[23] = 0x17;
    return f;
}

inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A per-test folder holding "SimulatorConfig.ini".
class ConfigFolder {
public:
    ConfigFolder() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterized tests have '/' in their names, which would nest folders and make
        // parent_path() in the destructor miss the per-process folder.
        for (char& ch : name)
            if (ch == '/') ch = '_';
        path_ = std::filesystem::temp_directory_path() / ("gs-sim-" + std::to_string(::getpid())) / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ConfigFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::remove(path_.parent_path(), ec);  // only goes when empty
    }
    void Write(const std::string& text) const { std::ofstream(path_ / "SimulatorConfig.ini") << text; }
    std::string Path() const { return path_.string(); }
    std::string File() const { return (path_ / "SimulatorConfig.ini").string(); }

private:
    std::filesystem::path path_;
};

inline const char* kDefaultIni =
    "[QORVISetting]\n"
    "wheelPos=-1000,1000\n"
    "throttle=1000,0\n"
    "brake=0,500\n"
    "srcClutch=100,100\n"
    "srcHandbrake=0,65535\n";

}  // namespace simtest
