#pragma once
// The device-service simulator's server: one loopback port that serves the
// WebSocket at "/ws" (binary frames) and plain HTTP (keep-alive, handlers by
// method and path, static folders, 404 otherwise), optionally over TLS.
// It records every frame and request it received. Everything runs on one
// I/O thread of its own; the accessors are thread-safe.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devicesim/Records.h"
#include "devicesim/Scenario.h"

namespace devicesim {

struct ServerOptions {
    std::uint16_t port = 0;          // 0: an ephemeral port
    bool tls = false;                // https and wss on the same port
    std::string certFile;            // empty: the build's test certificate
    std::string keyFile;
    std::string wsPath = "/ws";
};

class Server {
public:
    using HttpHandler = std::function<HttpReply(const RecordedRequest&)>;

    explicit Server(ServerOptions options = {});
    explicit Server(std::shared_ptr<Scenario> scenario, ServerOptions options = {});
    // Stops listening, drops every connection and joins the I/O thread.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t Port() const;
    bool Tls() const;
    // "http://127.0.0.1:<port>" + path ("https" with TLS).
    std::string HttpUrl(const std::string& path = "") const;
    // "ws://127.0.0.1:<port>/ws" ("wss" with TLS).
    std::string WsUrl() const;
    Scenario& CurrentScenario();

    // Handlers run on the I/O thread; a later registration of the same
    // method and path replaces the earlier one.
    void Handle(const std::string& method, const std::string& path, HttpHandler handler);
    // GET/HEAD of prefix + relative path answers with that file of `folder`.
    void ServeFolder(const std::string& urlPrefix, const std::string& folder);

    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedFrame> Frames() const;
    std::size_t RequestCount() const;
    std::size_t FrameCount() const;
    void ClearRecords();
    // Open WebSocket connections, oldest first.
    std::vector<ConnectionId> Connections() const;
    // WebSocket connections accepted since start.
    std::size_t AcceptedCount() const;

    // Re-evaluates `done` whenever something was recorded (and every few
    // milliseconds) until it holds or the time is up. Never call it from a
    // handler or scenario hook.
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) const;

    // Binary frames to every open connection / to one. False: no such connection.
    void SendToAll(const std::string& bytes);
    bool Send(ConnectionId connection, const std::string& bytes);
    // Cuts the TCP link without a close frame.
    bool Drop(ConnectionId connection);
    void DropAll();
    // Closes with a close frame.
    bool Close(ConnectionId connection, std::uint16_t code = 1000, const std::string& reason = "");
    void CloseAll(std::uint16_t code = 1000, const std::string& reason = "");
    // Closes the listening socket: new connections are refused from now on.
    void StopListening();
    // Listens again on the same port (after StopListening); false when the
    // port cannot be bound again.
    bool ResumeListening();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace devicesim
