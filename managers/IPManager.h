#pragma once
// The device's own IP addresses, and the public one from an echo service
// whose base URL is the setting "ipManager.publicIpServiceUrl" (empty by
// default: nothing is asked).
#include <functional>
#include <string>
#include <vector>

namespace qorvi::Manager {

enum class Addressfam { IPv4 = 0, IPv6 = 1 };

class IPManager {
public:
    static constexpr const char* kPublicIpServiceUrl = "ipManager.publicIpServiceUrl";

    // Every address of the family on the interfaces that carry IPv4, in the
    // system's order of interfaces; empty when there is none.
    static std::vector<std::string> GetLocalIP(Addressfam Addfam);
    // GET of the service's root; `result` gets the body of a success on the
    // main thread. Nothing is called on a failure or without a service.
    static void GetPublicIP(std::function<void(const std::string&)> result);
};

}  // namespace qorvi::Manager
