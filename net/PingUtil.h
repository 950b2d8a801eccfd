#pragma once
// Pinging one address and the device's network reachability.
//
// A ping is an ICMP echo over a datagram ICMP socket where the process may
// open one, else the time of a TCP connect to the probe port (setting
// "ping.probePort", 443; a refused connection is an answer too). Setting
// "ping.mode": "auto" (default), "icmp" or "tcp". Never a shell command.
// The probe runs on a short-lived thread; the result is picked up by a
// routine on MonoManager, checked every 0.1 s for about 3.2 s.
#include <functional>
#include <string>

#include "foundation/Singleton.h"

namespace qorvi::Util {

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

// What the platform reports; setting "net.reachability" ("none", "carrier",
// "lan"; default "lan") unless a provider is set (the host's notices, tests).
class Reachability {
public:
    static NetworkReachability Current();
    static void SetProvider(std::function<NetworkReachability()> provider);
};

class PingUtil : public qorvi::Common::Singleton<PingUtil> {
public:
    static constexpr int STimeout = 3;
    using Callback = std::function<void(const std::string& domain, const std::string& ip, int ms)>;

    PingUtil() = default;
    // Nothing for an empty address or no callback; -1 at once without network.
    void SendPing(const std::string& domain, const std::string& ip, Callback callback);

    // One blocking probe (any thread): milliseconds, or -1 without an answer
    // within `timeoutMs` or for text that is not an IPv4/IPv6 literal.
    static int Probe(const std::string& ip, int timeoutMs);
};

}  // namespace qorvi::Util
