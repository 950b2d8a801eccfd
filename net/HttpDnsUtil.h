#pragma once
// Host names resolved through public HTTP-DNS resolvers (GET "d?dn=<host>")
// instead of the system resolver, keeping per host the address that answered
// a ping fastest. At most five resolver queries per process. The HTTP layer
// pins a cached address with CURLOPT_RESOLVE when the stored preference
// "BUSEHTTPDNS" is 1; the URL, Host header, SNI and certificate checks keep
// the host name. Main thread, except GetIp (any thread).
//
// Settings: "httpdns.resolverA", "httpdns.resolverB" (resolver addresses).
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/http/HttpClient.h"
#include "foundation/Singleton.h"

namespace qorvi::Util {

class HttpDnsUtil : public qorvi::Common::Singleton<HttpDnsUtil> {
public:
    HttpDnsUtil();

    std::vector<std::string> dnsUrlList;
    std::map<std::string, int> testedDomainTime;
    int queryTimes = 0;
    // The client queries go through; null: the shared one.
    engine::HttpClient* client = nullptr;

    std::optional<std::string> GetIp(const std::string& domain) const;
    // The host part of a URL as DNS knows it (IPv6 without brackets).
    static std::string GetHostName(const std::string& url);
    void QueryDomainIfNoExist(const std::string& domain);
    void QueryDomain(const std::string& domain);
    void SendRequest(const std::string& url);
    void TestIpCallback(const std::string& domain, const std::string& ip, int time);
    std::vector<std::string> GetLocalIP(int family);

    // A resolver reply: trimmed, split at ";", only IPv4/IPv6 literals kept.
    static std::vector<std::string> ParseReply(const std::string& text);
    static bool IsIpLiteral(const std::string& text);

    // Lets the HTTP layer pin cached addresses.
    static void Install();

    std::map<std::string, std::string> CachedDomainIp() const;

private:
    void OnReply(const std::string& url, const engine::HttpResult& result);
    void SetIp(const std::string& domain, const std::string& ip);

    mutable std::mutex mutex_;
    std::map<std::string, std::string> cachedDomainIp;
    // Replies and ping results for a destroyed object are dropped.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace qorvi::Util
