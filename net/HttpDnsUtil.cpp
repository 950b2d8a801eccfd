/*
 * Turns a host name into a cached address in two stages. QueryDomain picks a resolver and
 * SendRequest asks it; OnReply caches the first address at once, then has every address of a
 * multi-part reply pinged. TestIpCallback replaces the cached address whenever a ping beats the
 * best time so far. Only the address cache is locked, because GetIp may be called from other
 * threads while the counters and times are not shared that way.
 */
#include "net/HttpDnsUtil.h"

#include <arpa/inet.h>

#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "managers/IPManager.h"
#include "net/LogTracker.h"
#include "net/NetworkManager.h"
#include "net/PingUtil.h"
#include "net/HttpDoor.h"

namespace qorvi::Util {

HttpDnsUtil::HttpDnsUtil() {
    auto& s = engine::Settings::Main();
    // Each entry ends in "dn=", so the domain is simply appended; OnReply looks for the same mark
    // to get it back.
    dnsUrlList = {"http://" + s.GetString("httpdns.resolverA", "119.29.29.29") + "/d?dn=",
                  "http://" + s.GetString("httpdns.resolverB", "182.254.116.116") + "/d?dn="};
}

std::optional<std::string> HttpDnsUtil::GetIp(const std::string& domain) const {
    std::lock_guard lock(mutex_);
    auto it = cachedDomainIp.find(domain);
    if (it == cachedDomainIp.end()) return std::nullopt;
    // Returns a copy, so the result stays valid after the lock is released.
    return it->second;
}

std::map<std::string, std::string> HttpDnsUtil::CachedDomainIp() const {
    std::lock_guard lock(mutex_);
    return cachedDomainIp;
}

void HttpDnsUtil::SetIp(const std::string& domain, const std::string& ip) {
    std::lock_guard lock(mutex_);
    cachedDomainIp[domain] = ip;
}

std::string HttpDnsUtil::GetHostName(const std::string& url) {
    std::size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    // Searching from start skips the slashes of the scheme, which would otherwise end the host at
    // once.
    std::size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The last "@" ends the user part, so an "@" inside that part does not cut the host short.
    if (std::size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        // The count leaves out both brackets: with "]" at index 4, the three characters at 1 to 3
        // are returned.
        return authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

bool HttpDnsUtil::IsIpLiteral(const std::string& text) {
    // Sixteen bytes fit the larger IPv6 form; the content is thrown away, only the return value
    // counts.
    unsigned char buf[16];
    return inet_pton(AF_INET, text.c_str(), buf) == 1 || inet_pton(AF_INET6, text.c_str(), buf) == 1;
}

std::vector<std::string> HttpDnsUtil::ParseReply(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The "<=" lets a text ending in ";" give one last empty piece, which is not an address and is
    // dropped.
    while (start <= text.size()) {
        std::size_t semi = text.find(';', start);
        std::string part = text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        std::size_t a = part.find_first_not_of(" \t\r\n");
        std::size_t b = part.find_last_not_of(" \t\r\n");
        // A blank piece has no first character to cut from, so it becomes an empty string instead
        // of reaching substr with npos.
        part = a == std::string::npos ? std::string() : part.substr(a, b - a + 1);
        if (IsIpLiteral(part)) out.push_back(part);
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return out;
}

void HttpDnsUtil::QueryDomainIfNoExist(const std::string& domain) {
    if (!GetIp(domain)) QueryDomain(domain);
}

void HttpDnsUtil::QueryDomain(const std::string& domain) {
    if (Reachability::Current() == NetworkReachability::NotReachable) return;
    // The count is shared by all domains. Values 0 to 4 pass, so with two resolvers the queries go
    // to A, B, A, B, A. Being offline returns earlier and uses up no query.
    if (queryTimes > 4 || dnsUrlList.empty()) return;
    const std::string& prefix = dnsUrlList[static_cast<std::size_t>(queryTimes) % dnsUrlList.size()];
    ++queryTimes;
    SendRequest(prefix + domain);
}

void HttpDnsUtil::SendRequest(const std::string& url) {
    engine::Log::Info("GET " + url);
    engine::HttpRequest request = engine::HttpRequest::Get(url);
    request.Timeout(10).Header("Cache-Control", "no-cache");
    // Ties the request to life_, which expires together with this object.
    request.owner = std::weak_ptr<const void>(life_);
    net::HttpDoor::Send(std::move(request), [this, url](const engine::HttpResult& r) { OnReply(url, r); }, client);
}

void HttpDnsUtil::OnReply(const std::string& url, const engine::HttpResult& r) {
    std::size_t at = url.find("dn=");
    const std::string domain = at == std::string::npos ? std::string() : url.substr(at + 3);
    if (!r.responded) {
        engine::Log::Info("request faild " + std::string(engine::HttpFailureStep(r.failure)));
        // The raised count makes this retry use the other resolver, and the limit in QueryDomain
        // ends the chain. A reply without a usable address is logged and not retried.
        QueryDomain(domain);
        return;
    }
    const std::string& text = r.body;
    std::vector<std::string> addresses = ParseReply(text);
    if (addresses.empty()) {
        std::string line = "dns query error, domain : " + url + " -> " + text;
        engine::Log::Info(line);
        qorvi::Common::LogTracker::Log(line, qorvi::Common::LogTrackerType::NetworkError);
        return;
    }
    // Stored before any ping returns, so GetIp has an answer straight away.
    SetIp(domain, addresses.front());
    engine::Log::Info(url + " -> " + text);
    if (text.find(';') != std::string::npos)
        for (const std::string& ip : addresses)
            PingUtil::Instance().SendPing(domain, ip,
                                          [this, life = std::weak_ptr<int>(life_)](const std::string& d,
                                                                                   const std::string& i, int ms) {
                                              // The ping may finish after this object is gone; the
                                              // lock fails then and the captured pointer is not
                                              // touched.
                                              if (life.lock()) TestIpCallback(d, i, ms);
                                          });
}

void HttpDnsUtil::TestIpCallback(const std::string& domain, const std::string& ip, int time) {
    engine::Log::Info(domain + " -> " + ip + " -> " + std::to_string(time) + "ms");
    // A time of -1 carries no measurement and would otherwise win as the smallest value.
    if (time == -1) return;
    auto it = testedDomainTime.find(domain);
    // Times of 40, 25 and 30 ms store the first, replace it with the second and ignore the third;
    // a tie keeps the earlier address.
    if (it == testedDomainTime.end() || time < it->second) {
        if (it != testedDomainTime.end()) engine::Log::Info("这个速度比较快！");
        testedDomainTime[domain] = time;
        SetIp(domain, ip);
    }
}

std::vector<std::string> HttpDnsUtil::GetLocalIP(int family) {
    // Only 1 selects IPv6; every other number means IPv4.
    return qorvi::Manager::IPManager::GetLocalIP(family == 1 ? qorvi::Manager::Addressfam::IPv6
                                                             : qorvi::Manager::Addressfam::IPv4);
}

void HttpDnsUtil::Install() {
    qorvi::Manager::NetworkManager::httpDnsLookup = [](const std::string& host) {
        // Reads the cache only, so an unknown host gives no address and starts no query.
        return HttpDnsUtil::Instance().GetIp(host);
    };
}

}  // namespace qorvi::Util
