#pragma once
// The seam for what the simulated device service does beyond recording:
// a scenario reacts to connections and frames. Hooks run on the server's
// I/O thread; they may call any Server method.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "devicesim/Records.h"

namespace devicesim {

class Server;

class Scenario {
public:
    Scenario() = default;
    explicit Scenario(nlohmann::json config) : config_(std::move(config)) {}
    virtual ~Scenario() = default;

    virtual void OnStart(Server& /*server*/) {}
    virtual void OnConnect(Server& /*server*/, ConnectionId /*connection*/) {}
    // Every WebSocket message, raw bytes.
    virtual void OnFrame(Server& /*server*/, ConnectionId /*connection*/, const std::string& /*bytes*/) {}
    // Called by a protocol-aware OnFrame once it has recognised a login request.
    virtual void OnLogin(Server& /*server*/, ConnectionId /*connection*/, const std::string& /*loginBytes*/) {}
    virtual void OnDisconnect(Server& /*server*/, ConnectionId /*connection*/) {}

    // The scenario file's content (a JSON object; empty object when none).
    const nlohmann::json& Config() const { return config_; }

    // Reads a JSON scenario file. Throws std::runtime_error naming the file
    // and the step ("open", "parse") on failure.
    static std::shared_ptr<Scenario> Load(const std::string& path);

private:
    nlohmann::json config_ = nlohmann::json::object();
};

}  // namespace devicesim
