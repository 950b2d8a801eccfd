#pragma once
// Network diagnostics: whether any network is up, and a log of every
// interface with its type, speed, hardware address and DNS servers.
#include <cstdint>
#include <string>
#include <vector>

struct NetworkAdapter {
    std::string name;
    std::string type;          // "Ethernet", "Loopback", "Wireless80211", "Tunnel", "Unknown"
    int64_t speed = 0;         // bits per second; 0 when the system does not say
    std::string macAddress;    // upper-case hex without separators; empty when none
    std::vector<std::string> dnsAddresses;
    bool isUp = false;
};

class AdapterUtil {
public:
    // True when an interface other than loopback or a tunnel is up.
    static bool GetIsNetworkAvailable();
    // Logs the interfaces and returns them; raises "当前设备没有适配器" when there is none.
    static std::vector<NetworkAdapter> GetAdapterInfo();
    // The interfaces as the system lists them (getifaddrs), without logging.
    static std::vector<NetworkAdapter> ListAdapters();
};
