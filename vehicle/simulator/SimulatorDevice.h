#pragma once
// The serial simulator device: bytes from the port are queued by
// EnQueueMessage (the port's reader thread) and a worker thread cuts the
// queue into 23-byte state frames (head 0x55, tail 0x16 at byte 22) and
// 24-byte key frames (head 0x56, tail 0x17 at byte 23). A frame is cut only
// once at least 30 bytes are queued. State frames are decoded into the one
// reused State (ranges from "SimulatorConfig.ini") and handed to
// onProcessData; key frames go to onReciveKey as raw bytes.
//
// Threads: every touch of the queue and of the state takes the static,
// re-entrant `locker`. Callbacks run on the worker with the lock held, so a
// callback may enqueue or Close. When a pass changes nothing the worker waits
// for the next enqueue (or Close) instead of spinning. Close sets the close
// flag and joins the workers, each finishing the frame in hand; called from a
// callback it joins none (they end at their next pass and are joined by the
// next Start or Close from outside).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "vehicle/simulator/ComListener.h"
#include "vehicle/simulator/State.h"
#include "vehicle/simulator/StateConfig.h"

namespace NewSimulator {

class SimulatorDevice {
public:
    static constexpr std::size_t kKeyFrameLength = 24;
    // Bytes that must be queued before a frame is cut.
    static constexpr std::size_t kCutThreshold = 30;
    static inline const std::string kConfigFile = "SimulatorConfig.ini";
    static inline const std::string kSection = "QORVISetting";

    static SimulatorDevice& Instance();

    SimulatorDevice() = default;
    ~SimulatorDevice();
    SimulatorDevice(const SimulatorDevice&) = delete;
    SimulatorDevice& operator=(const SimulatorDevice&) = delete;

    // Loads the ranges, opens the device and starts a worker. A failing load
    // (std::runtime_error / std::invalid_argument) leaves the device closed.
    void Start();
    // The same, then creates (does not start) the port listener.
    void Start(const std::string& comName);
    void Close();

    // Reads the five ranges of "SimulatorConfig.ini"; std::runtime_error for a
    // missing file or key, std::invalid_argument for a value without a comma.
    void LoadConfig();
    // The value of `key` in `selection` of the INI file (empty when absent).
    std::string LoadInit(const std::string& selection, const std::string& key) const;
    // One channel's range from "min,max"; a piece that is no integer gives 0.
    void LoadSetting(const std::string& name, const std::string& s);
    // The same from "name,min,max".
    void LoadSetting(const std::string& s);

    // Appends the bytes under the lock; std::logic_error before Start.
    void EnQueueMessage(std::span<const uint8_t> message);

    // A copy of the current state, taken under the lock.
    State GetState() const;
    StateConfig Config() const;
    bool IsOpen() const { return !isClose; }
    ComListener* Com() const { return com.get(); }
    // A copy of the queue (empty before Start); SetMessages replaces it.
    std::deque<uint8_t> Messages() const;
    void SetMessages(std::deque<uint8_t> queue);

    // Callbacks, called on the worker thread with the lock held.
    void SetOnProcessData(std::function<void(State&)> callback);
    void SetOnReciveKey(std::function<void(const std::vector<uint8_t>&)> callback);

    // Folder of "SimulatorConfig.ini"; empty: the process's current directory.
    void SetConfigFolder(std::string folder);
    std::string ConfigPath() const;

    // MD5 of the text's bytes as 32 lower-case hexadecimal digits.
    static std::string GenerateMD5(const std::string& txt);

    // The worker loop and its frame cutters (the cutters run under the lock
    // and tell whether they changed the queue).
    void MessageProcessUpdate();
    bool CheckMessage4Sim();
    bool CheckMessage4Key();

    static std::recursive_mutex& Locker() { return locker; }

private:
    bool OnWorkerThread() const;
    void JoinWorkers(std::vector<std::thread>& workers);

    static inline std::recursive_mutex locker;

    State currentState;
    StateConfig config;
    std::optional<std::deque<uint8_t>> messages;
    std::vector<std::thread> updateThreads;
    std::condition_variable_any wake;
    uint64_t enqueued = 0;  // counts enqueues and queue swaps: the worker's wake-up condition
    std::function<void(State&)> onProcessData;
    std::function<void(const std::vector<uint8_t>&)> onReciveKey;
    std::atomic<bool> isClose{true};
    std::unique_ptr<ComListener> com;
    std::string configFolder;
};

}  // namespace NewSimulator
