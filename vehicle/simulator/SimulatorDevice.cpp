/*
 * Turns a raw byte stream into decoded states and key frames on a background worker. Start must
 * load the ranges and create the queue before bytes can be enqueued; the worker then looks at the
 * front byte, lets the matching cutter take a frame or drop one byte, and sleeps when neither is
 * possible. The lock is static, so all devices share it, and public methods can call one another
 * while holding it because it is re-entrant. Joins are made after this code has released the lock,
 * since a worker needs it to notice the close flag.
 */
#include "vehicle/simulator/SimulatorDevice.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <stdexcept>

#include "engine/app/Log.h"
#include "vehicle/simulator/OperateIniFile.h"

namespace NewSimulator {

namespace {

constexpr uint8_t kStateHead = 0x55;
constexpr uint8_t kStateTail = 0x16;
constexpr uint8_t kKeyHead = 0x56;
constexpr uint8_t kKeyTail = 0x17;

// A piece that is not a 32-bit integer gives 0.
int32_t IntOrZero(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // from_chars accepts a minus sign but no plus, so "+12" must lose its sign to give 12.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int32_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole piece must be consumed: "12a" gives 0, and so does a number too large for 32 bits.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : 0;
}

// Keeps empty pieces: "5," gives "5" and "", and an empty text gives one empty piece, so the
// result is never empty.
std::vector<std::string> SplitComma(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto p = s.find(',', start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

}  // namespace

SimulatorDevice& SimulatorDevice::Instance() {
    static SimulatorDevice* instance = new SimulatorDevice();  // lives for the process
    return *instance;
}

SimulatorDevice::~SimulatorDevice() { Close(); }

void SimulatorDevice::SetConfigFolder(std::string folder) {
    std::lock_guard g(locker);
    configFolder = std::move(folder);
}

std::string SimulatorDevice::ConfigPath() const {
    std::lock_guard g(locker);
    const std::filesystem::path folder = configFolder.empty() ? std::filesystem::current_path()
                                                              : std::filesystem::path(configFolder);
    return (folder / kConfigFile).string();
}

std::string SimulatorDevice::LoadInit(const std::string& selection, const std::string& key) const {
    return OperateIniFile::ReadIniData(selection, key, "", ConfigPath());
}

void SimulatorDevice::LoadConfig() {
    const std::string path = ConfigPath();
    std::error_code ec;
    // Tested here because LoadInit returns empty text for a missing file, which would otherwise be
    // reported as a missing key.
    if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error("simulator config not found: " + path);
    // Held across the reset and all five reads, so the worker cannot decode a frame with
    // half-loaded ranges.
    std::lock_guard g(locker);
    // Ranges not in the list below, such as spareA, go back to their defaults. If a key fails, the
    // ones before it stay loaded and the later ones keep their defaults.
    config = StateConfig{};
    for (const char* key : {"wheelPos", "throttle", "brake", "srcClutch", "srcHandbrake"}) {
        const std::string value = LoadInit(kSection, key);
        if (value.empty())
            throw std::runtime_error("simulator config " + path + ": [" + kSection + "] " + key + " is missing");
        LoadSetting(key, value);
    }
}

void SimulatorDevice::LoadSetting(const std::string& name, const std::string& s) {
    const std::vector<std::string> pieces = SplitComma(s);
    int32_t* low = nullptr;
    int32_t* high = nullptr;
    std::lock_guard g(locker);
    auto pick = [&](int32_t& a, int32_t& b) { low = &a, high = &b; };
    if (name == "wheelPos") pick(config.wheelPosMin, config.wheelPosMax);
    else if (name == "throttle") pick(config.throttleMin, config.throttleMax);
    else if (name == "brake") pick(config.brakeMin, config.brakeMax);
    else if (name == "srcClutch") pick(config.srcClutchMin, config.srcClutchMax);
    else if (name == "srcHandbrake") pick(config.srcHandbrakeMin, config.srcHandbrakeMax);
    else if (name == "spareA") pick(config.spareAMin, config.spareAMax);
    else if (name == "spareB") pick(config.spareBMin, config.spareBMax);
    // An unknown name is ignored before the pieces are counted, so it never throws.
    if (!low) return;
    // Pieces after the second are ignored: "0,100,7" stores 0 and 100. The order of the two bounds
    // is not checked.
    if (pieces.size() < 2)
        throw std::invalid_argument("simulator range " + name + " needs \"min,max\", got \"" + s + "\"");
    *low = IntOrZero(pieces[0]);
    *high = IntOrZero(pieces[1]);
}

void SimulatorDevice::LoadSetting(const std::string& s) {
    const std::vector<std::string> pieces = SplitComma(s);
    if (pieces.size() < 3)
        throw std::invalid_argument("simulator range needs \"name,min,max\", got \"" + s + "\"");
    // "brake,0,100" becomes the name "brake" with "0,100". The name is not trimmed, so it must
    // match exactly.
    LoadSetting(pieces[0], pieces[1] + "," + pieces[2]);
}

void SimulatorDevice::Start() {
    // Comes first so that a throw leaves the close flag, the queue and the workers untouched.
    LoadConfig();
    std::vector<std::thread> ended;
    {
        std::lock_guard g(locker);
        // Workers of an earlier Close made from a callback are ending: collect them.
        if (isClose && !OnWorkerThread()) ended.swap(updateThreads);
    }
    // Joined without the lock: an ending worker has to take it once more to see isClose and
    // return.
    JoinWorkers(ended);
    std::lock_guard g(locker);
    isClose = false;
    // Starts with an empty queue, dropping bytes left from an earlier run.
    messages.emplace();
    ++enqueued;
    // The new thread blocks on its first lock until this one is released, by which time its entry
    // in updateThreads is complete.
    updateThreads.emplace_back([this] { MessageProcessUpdate(); });
    wake.notify_all();
}

void SimulatorDevice::Start(const std::string& comName) {
    (void)comName;
    Start();
    std::lock_guard g(locker);
    com = std::make_unique<ComListener>();
}

void SimulatorDevice::Close() {
    std::vector<std::thread> workers;
    {
        std::lock_guard g(locker);
        isClose = true;
        wake.notify_all();
        // The thread stays in updateThreads, where the next Start or outside Close finds it.
        if (OnWorkerThread()) return;  // never join the calling thread; it ends after its pass
        // Moving the threads out lets the join run unlocked and leaves a second Close nothing to
        // join twice.
        workers.swap(updateThreads);
    }
    JoinWorkers(workers);
}

void SimulatorDevice::JoinWorkers(std::vector<std::thread>& workers) {
    for (std::thread& t : workers)
        if (t.joinable()) t.join();
    workers.clear();
}

// Reads updateThreads, so the caller must hold the lock, as Start and Close do.
bool SimulatorDevice::OnWorkerThread() const {
    const auto self = std::this_thread::get_id();
    return std::any_of(updateThreads.begin(), updateThreads.end(),
                       [&](const std::thread& t) { return t.get_id() == self; });
}

void SimulatorDevice::EnQueueMessage(std::span<const uint8_t> message) {
    std::lock_guard g(locker);
    // Tests the queue, not isClose: after a Close bytes are still accepted, and the next Start
    // discards them.
    if (!messages) throw std::logic_error("SimulatorDevice: EnQueueMessage before Start (no queue)");
    messages->insert(messages->end(), message.begin(), message.end());
    ++enqueued;
    wake.notify_all();
}

State SimulatorDevice::GetState() const {
    std::lock_guard g(locker);
    return currentState;
}

StateConfig SimulatorDevice::Config() const {
    std::lock_guard g(locker);
    return config;
}

std::deque<uint8_t> SimulatorDevice::Messages() const {
    std::lock_guard g(locker);
    return messages ? *messages : std::deque<uint8_t>{};
}

void SimulatorDevice::SetMessages(std::deque<uint8_t> queue) {
    std::lock_guard g(locker);
    messages = std::move(queue);
    // Counted like an enqueue, because a waiting worker compares this number and not the queue
    // itself.
    ++enqueued;
    wake.notify_all();
}

void SimulatorDevice::SetOnProcessData(std::function<void(State&)> callback) {
    std::lock_guard g(locker);
    onProcessData = std::move(callback);
}

void SimulatorDevice::SetOnReciveKey(std::function<void(const std::vector<uint8_t>&)> callback) {
    std::lock_guard g(locker);
    onReciveKey = std::move(callback);
}

void SimulatorDevice::MessageProcessUpdate() {
    for (;;) {
        std::unique_lock lock(locker);
        if (isClose) return;
        // Read under the same lock as the queue, so no enqueue can slip unnoticed between this
        // pass and the wait.
        const uint64_t seen = enqueued;
        bool changed = false;
        if (messages && messages->size() >= State::kFrameLength) {
            const uint8_t head = messages->front();
            if (head == kStateHead) {
                changed = CheckMessage4Sim();
            } else if (head == kKeyHead) {
                changed = CheckMessage4Key();
            } else {
                // Skips one byte at a time until a known head is in front.
                messages->pop_front();
                changed = true;
            }
        }
        // The wait releases a single level of the re-entrant lock, so it must happen here, after
        // the cutters have given back theirs. With 25 bytes queued the size test above passes but
        // the cutter refuses, and the worker sleeps until more arrive.
        if (!changed) wake.wait(lock, [&] { return isClose || enqueued != seen; });
    }
}

bool SimulatorDevice::CheckMessage4Sim() {
    std::lock_guard g(locker);
    // With exactly 30 bytes queued one state frame is cut and 7 remain, so 23 more are needed
    // before the next cut.
    if (!messages || messages->size() < kCutThreshold) return false;
    // Without the tail this head was an ordinary data byte. Only that byte is dropped, since the
    // real head may lie within the bytes that follow.
    if ((*messages)[State::kFrameLength - 1] != kStateTail) {
        messages->pop_front();
        return true;
    }
    uint8_t frame[State::kFrameLength];
    std::copy_n(messages->begin(), State::kFrameLength, frame);
    // Removed before the callback runs, because the callback may enqueue or replace the queue.
    messages->erase(messages->begin(), messages->begin() + State::kFrameLength);
    currentState.SetState(frame, config);
    // The callback gets the shared state itself, so its changes show in GetState. It must not
    // throw: the worker catches nothing, and the process would end.
    if (onProcessData) onProcessData(currentState);
    return true;
}

bool SimulatorDevice::CheckMessage4Key() {
    std::lock_guard g(locker);
    if (!messages || messages->size() < kCutThreshold) return false;
    if ((*messages)[kKeyFrameLength - 1] != kKeyTail) {
        engine::Log::Error("remove head");
        messages->pop_front();
        return true;
    }
    // Copied out so that the bytes handed to the callback do not depend on the queue, which it may
    // change.
    std::vector<uint8_t> frame(messages->begin(), messages->begin() + kKeyFrameLength);
    messages->erase(messages->begin(), messages->begin() + kKeyFrameLength);
    if (onReciveKey) onReciveKey(frame);
    return true;
}

std::string SimulatorDevice::GenerateMD5(const std::string& txt) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(txt.data(), txt.size(), digest, &size, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // High half first, so the byte 0x4f becomes "4f"; the 16 bytes of an MD5 give 32 digits.
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace NewSimulator
