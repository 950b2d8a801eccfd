#pragma once
// The app's host channel: JSON lines. A reader thread takes
// {"object":…,"method":…,"arg":…} lines from the input (standard input by
// default) and posts each to the main thread; calls leave as
// {"call":…,"arg":…} lines on the output (standard output), one write each.
// Malformed lines are logged and skipped.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "engine/host/HostChannel.h"

namespace engine {

class JsonLinesHostChannel : public HostChannel {
public:
    // Does not own the descriptors. Lines longer than maxLineBytes are dropped.
    // Ignores SIGPIPE process-wide, so a closed output is an error, not an exit.
    explicit JsonLinesHostChannel(int inputFd = 0, int outputFd = 1, std::size_t maxLineBytes = 1 << 20);
    ~JsonLinesHostChannel() override;  // stops and joins the reader
    JsonLinesHostChannel(const JsonLinesHostChannel&) = delete;
    JsonLinesHostChannel& operator=(const JsonLinesHostChannel&) = delete;

    void Start();  // starts the reader thread (once)
    void Stop();

    void Call(const HostCall& call) override;
    using HostChannel::Call;

    bool InputClosed() const { return inputClosed_.load(); }
    int LinesReceived() const { return received_.load(); }
    int LinesSkipped() const { return skipped_.load(); }

    // One line of input as the reader handles it (tests, other transports).
    void HandleLine(std::string_view line);

private:
    void ReadLoop();

    int in_, out_;
    std::size_t maxLine_;
    int wake_[2] = {-1, -1};
    std::thread reader_;
    std::mutex writeMutex_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> inputClosed_{false};
    std::atomic<int> received_{0};
    std::atomic<int> skipped_{0};
};

}  // namespace engine
