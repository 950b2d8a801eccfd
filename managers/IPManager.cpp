/*
 * Lists the device's addresses from the system and asks a web service for the public one.
 * GetLocalIP first gathers the system's entries into one record per interface name, because
 * whether an interface has IPv4 is known after the full walk. It then picks the wanted family from
 * the records that qualify. GetPublicIP reads its URL from the settings and answers through the
 * callback.
 */
#include "managers/IPManager.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/http/HttpClient.h"
#include "net/HttpDoor.h"

namespace qorvi::Manager {
namespace {

struct Interface {
    std::string name;
    bool hasIPv4 = false;
    std::vector<std::string> v4;
    std::vector<std::string> v6;
};

std::string AddressText(const sockaddr* addr) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (addr->sa_family == AF_INET) {
        auto* in = reinterpret_cast<const sockaddr_in*>(addr);
        if (!inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf)) return {};
        return buf;
    }
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
    if (!inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf)) return {};
    std::string text = buf;
    // Link-local addresses only mean something with their interface.
    if (in6->sin6_scope_id != 0) text += "%" + std::to_string(in6->sin6_scope_id);
    return text;
}

}  // namespace

std::vector<std::string> IPManager::GetLocalIP(Addressfam Addfam) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        engine::Log::Error("IPManager: getifaddrs failed");
        return {};
    }
    std::vector<Interface> interfaces;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_name) continue;
        auto found = std::find_if(interfaces.begin(), interfaces.end(),
                                  [&](const Interface& i) { return i.name == it->ifa_name; });
        if (found == interfaces.end()) {
            interfaces.push_back({it->ifa_name, false, {}, {}});
            // push_back may move the vector's storage, so the iterator is taken anew.
            found = std::prev(interfaces.end());
        }
        // An interface can be listed without an address; it keeps its place in the order but adds
        // no text.
        if (!it->ifa_addr) continue;
        if (it->ifa_addr->sa_family == AF_INET) {
            found->hasIPv4 = true;
            if (auto text = AddressText(it->ifa_addr); !text.empty()) found->v4.push_back(text);
        } else if (it->ifa_addr->sa_family == AF_INET6) {
            auto* in6 = reinterpret_cast<const sockaddr_in6*>(it->ifa_addr);
            if (IN6_IS_ADDR_MULTICAST(&in6->sin6_addr)) continue;
            if (auto text = AddressText(it->ifa_addr); !text.empty()) found->v6.push_back(text);
        }
    }
    // The texts are copied out by now; nothing below touches the list.
    freeifaddrs(list);

    std::vector<std::string> out;
    for (const Interface& i : interfaces) {
        // The IPv4 test holds for an IPv6 request too: with one interface carrying both families
        // and another carrying just IPv6, the result has the first one's IPv6 addresses alone.
        if (!i.hasIPv4) continue;
        const auto& addresses = Addfam == Addressfam::IPv4 ? i.v4 : i.v6;
        out.insert(out.end(), addresses.begin(), addresses.end());
    }
    return out;
}

void IPManager::GetPublicIP(std::function<void(const std::string&)> result) {
    std::string base = engine::Settings::Main().GetString(kPublicIpServiceUrl);
    if (base.empty()) {
        engine::Log::Info("IPManager: public address service not configured");
        return;
    }
    // Adds the slash a base may lack, so both spellings in the settings give the same request.
    if (base.back() != '/') base += '/';
    net::HttpDoor::Send(engine::HttpRequest::Get(base), [result = std::move(result)](
                                                                          const engine::HttpResult& r) {
        if (!r.ok) {
            engine::Log::Warning("IPManager: public address request failed: " + r.error);
            return;
        }
        if (result) result(r.body);
    });
}

}  // namespace qorvi::Manager
