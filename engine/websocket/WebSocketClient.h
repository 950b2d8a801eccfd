#pragma once
// WebSocket client on Boost.Beast with an I/O thread of its own: binary
// frames, no sub-protocol, no extensions offered, wss with peer and host
// verification. Received frames are handed over ON THE I/O THREAD; open,
// close and send completions are posted to the main thread. Every event
// carries the client's generation so an owner can tell a replaced client's
// late events from the current one's.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

enum class WebSocketState { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };

struct WebSocketOptions {
    // From Connect() to the end of the opening handshake.
    std::chrono::milliseconds connectWait{30000};
    // Bound on the closing handshake (and on destruction).
    std::chrono::milliseconds closeWait{2000};
    std::string caFile;   // extra trust anchor for wss (tests: the simulator's CA)
};

struct WebSocketOpenEvent {
    std::uint64_t generation = 0;
    std::string url;
};

struct WebSocketCloseEvent {
    std::uint64_t generation = 0;
    int code = 1006;        // 1000 normal, 1006 link lost / never opened, or the peer's code
    std::string reason;     // peer's reason, or "<step>: <error>" for a failure
    bool wasClean = false;  // a close frame was exchanged
};

class WebSocketClient {
public:
    using FrameHandler = std::function<void(std::uint64_t generation, std::string bytes)>;  // I/O thread
    using OpenHandler = std::function<void(const WebSocketOpenEvent&)>;                   // main thread
    using CloseHandler = std::function<void(const WebSocketCloseEvent&)>;                 // main thread
    using SendCompletion = std::function<void(bool ok)>;                                  // main thread

    static constexpr int kNormalClosure = 1000;
    static constexpr int kAbnormalClosure = 1006;

    explicit WebSocketClient(std::string url, WebSocketOptions options = {});
    // Closes (close frame when open, bounded by closeWait) and joins the I/O
    // thread; nothing of this client is delivered afterwards.
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Set before Connect(). The frame handler must not block for long and
    // must not destroy the client.
    void OnFrame(FrameHandler handler);
    void OnOpen(OpenHandler handler);
    void OnClose(CloseHandler handler);

    // Starts connecting (once per client). Every failure (URL, resolve,
    // connect, tls, handshake, timeout) ends in one close event 1006 whose
    // reason names the step.
    void Connect();
    // Any thread. Queued in order; the completion gets false when the
    // client is not open or the write fails.
    void Send(std::string bytes, SendCompletion completion = {});
    // Any thread, any state. Open: closing handshake, then the close event.
    // Connecting: the attempt is cut, close event 1006. Closed: nothing.
    void Close(int code = kNormalClosure, std::string reason = {});
    // Unhooks every handler: nothing more is delivered, the link stays as it is.
    void Detach();

    WebSocketState State() const;  // any thread
    std::uint64_t Generation() const { return generation_; }
    const std::string& Url() const { return url_; }

    struct Core;

private:
    std::string url_;
    std::uint64_t generation_;
    std::shared_ptr<Core> core_;
};

std::string_view WebSocketStateName(WebSocketState state);

}  // namespace engine
