/*
 * Keeps one process-wide id and model text behind a mutex. The id is found lazily: a cached or set
 * value first, then the stored file if its text passes the format check, then a new one that is
 * written back. The setters change only memory, and after a reset the next read goes to the file
 * again.
 */
#include "engine/app/SystemInfo.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>

#include "engine/app/Application.h"
#include "engine/app/AtomicFile.h"
#include "engine/app/Log.h"

namespace engine {
namespace {

struct InfoState {
    std::mutex mutex;
    std::optional<std::string> id;
    std::string model = "Linux x86_64";
};

// Allocated once and never freed, so it stays usable while other statics are being destroyed.
InfoState& S() {
    static InfoState* s = new InfoState();
    return *s;
}

bool LooksLikeId(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Each 32-bit value goes out low byte first, high digit first within a byte: 0x12345678 gives
// 78563412.
std::string NewId() {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i) {  // 4 x 32 bits = 32 hex digits
        unsigned v = rd();
        for (int j = 0; j < 4; ++j) {
            id += hex[(v >> 4) & 0xF];
            id += hex[v & 0xF];
            v >>= 8;
        }
    }
    return id;
}

}  // namespace

std::string SystemInfo::deviceUniqueIdentifier() {
    auto& s = S();
    // Held through the file access too, so two threads asking at once cannot make two different
    // ids.
    std::lock_guard lock(s.mutex);
    if (s.id) return *s.id;
    std::string file = (std::filesystem::path(Application::persistentDataPath()) / "device-id").string();
    if (auto stored = AtomicFile::Read(file)) {
        std::string text = *stored;
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
        if (LooksLikeId(text)) {
            s.id = text;
            return text;
        }
        Log::Warning("device id: stored id in " + file + " is damaged, making a new one");
    }
    std::string id = NewId();
    std::string error;
    if (!AtomicFile::Write(file, id + "\n", &error))
        Log::Warning("device id: cannot store " + file + ": " + error);
    // Cached even when the write failed, so later calls still return the same text.
    s.id = id;
    return id;
}

void SystemInfo::SetDeviceUniqueIdentifier(std::string id) {
    std::lock_guard lock(S().mutex);
    S().id = std::move(id);
}

std::string SystemInfo::deviceModel() {
    std::lock_guard lock(S().mutex);
    return S().model;
}

void SystemInfo::SetDeviceModel(std::string model) {
    std::lock_guard lock(S().mutex);
    S().model = std::move(model);
}

void SystemInfo::Reset() {
    std::lock_guard lock(S().mutex);
    S().id.reset();
    S().model = "Linux x86_64";
}

}  // namespace engine
