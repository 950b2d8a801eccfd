/*
 * Builds one record per network interface from two sources: the address list of getifaddrs and the
 * text files under /sys/class/net. ListAdapters does the gathering, and both the availability
 * check and the logging call work on a fresh list from it. Nothing is cached, so each call reads
 * the system again.
 */
#include "foundation/AdapterUtil.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "engine/app/Log.h"

namespace {

// Gives the first line of the file; one that is missing or cannot be read leaves the text empty,
// and callers rely on that instead of an error.
std::string ReadSysValue(const std::string& iface, const char* leaf) {
    std::ifstream in("/sys/class/net/" + iface + "/" + leaf);
    std::string value;
    std::getline(in, value);
    return value;
}

// Wireless is tested before the numeric type because a wireless card can report the same type as a
// wired one, "1", and would otherwise come out as Ethernet.
std::string TypeName(const std::string& iface, unsigned flags) {
    if (flags & IFF_LOOPBACK) return "Loopback";
    std::ifstream wireless("/sys/class/net/" + iface + "/wireless");
    if (wireless.good() || std::ifstream("/sys/class/net/" + iface + "/phy80211/name").good()) return "Wireless80211";
    std::string type = ReadSysValue(iface, "type");
    if (type == "1") return "Ethernet";
    if (type == "772") return "Loopback";
    if (type == "768" || type == "769" || type == "776" || type == "65534") return "Tunnel";
    return "Unknown";
}

// The resolver's servers serve every interface on this platform.
std::vector<std::string> DnsServers() {
    std::vector<std::string> out;
    std::ifstream in("/etc/resolv.conf");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, value;
        // Both words must be present, so a bare "nameserver" line is skipped, as is a commented
        // one, whose first word differs.
        if (words >> key >> value && key == "nameserver") out.push_back(value);
    }
    return out;
}

}  // namespace

std::vector<NetworkAdapter> AdapterUtil::ListAdapters() {
    std::vector<NetworkAdapter> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return adapters;
    std::map<std::string, size_t> index;
    std::vector<std::string> dns = DnsServers();
    // getifaddrs gives one entry per address, so the same interface can turn up several times;
    // index maps its name to its place in adapters, and later entries land on the same record.
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_name) continue;
        std::string name = it->ifa_name;
        auto found = index.find(name);
        if (found == index.end()) {
            NetworkAdapter a;
            a.name = name;
            a.type = TypeName(name, it->ifa_flags);
            a.isUp = (it->ifa_flags & IFF_UP) != 0;
            // A speed file reading "1000" gives 1000000000; "-1" fails the test and empty text
            // makes stoll throw, so both leave the speed at 0.
            try {
                long long mbps = std::stoll(ReadSysValue(name, "speed"));
                if (mbps > 0) a.speed = mbps * 1000000;
            } catch (const std::exception&) {
            }
            a.dnsAddresses = dns;
            found = index.emplace(name, adapters.size()).first;
            adapters.push_back(std::move(a));
        }
        NetworkAdapter& a = adapters[found->second];
        // Only the link-layer entry carries the hardware address. Each byte becomes two digits,
        // high half first: 0x3F gives "3F". An address of nothing but zeros is stored as empty.
        if (it->ifa_addr && it->ifa_addr->sa_family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
            std::string mac;
            static const char* hex = "0123456789ABCDEF";
            bool allZero = true;
            for (int i = 0; i < ll->sll_halen; ++i) {
                mac += hex[ll->sll_addr[i] >> 4];
                mac += hex[ll->sll_addr[i] & 0xF];
                if (ll->sll_addr[i] != 0) allZero = false;
            }
            a.macAddress = allZero ? std::string() : mac;
        }
    }
    freeifaddrs(list);
    return adapters;
}

bool AdapterUtil::GetIsNetworkAvailable() {
    for (const auto& a : ListAdapters()) {
        if (a.isUp && a.type != "Loopback" && a.type != "Tunnel") return true;
    }
    return false;
}

std::vector<NetworkAdapter> AdapterUtil::GetAdapterInfo() {
    std::vector<NetworkAdapter> adapters = ListAdapters();
    engine::Log::Info("适配器个数：" + std::to_string(adapters.size()));
    for (size_t i = 0; i < adapters.size(); ++i) {
        const auto& a = adapters[i];
        engine::Log::Info("---------------------第" + std::to_string(i) + "个适配器信息---------------------");
        engine::Log::Info("描述信息：" + a.name);
        engine::Log::Info("类型：" + a.type);
        engine::Log::Info("速度：" + std::to_string(a.speed / 1000000) + "MB");
        engine::Log::Info("MAC 地址：" + a.macAddress);
        if (a.dnsAddresses.empty()) {
            engine::Log::Info("DNS 服务器IP地址：\n");
        } else {
            for (const auto& d : a.dnsAddresses) engine::Log::Info("DNS 服务器IP地址：" + d + "\n");
        }
    }
    // Raised after the count of 0 has been logged; a failing getifaddrs ends here too, since it
    // yields an empty list.
    if (adapters.empty()) throw std::runtime_error("当前设备没有适配器");
    return adapters;
}
