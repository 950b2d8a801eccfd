#pragma once
// An HTTP-DNS resolver on loopback: GET /d?dn=<host> answers the text set for
// that host (one address, several joined by ";", or anything else), 404 for
// unknown hosts. Records the hosts asked for. Thread-safe.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "devicesim/Server.h"

namespace devicesim {

class HttpDnsStub {
public:
    HttpDnsStub();
    void SetAnswer(const std::string& host, const std::string& reply);
    // The query prefix: "http://127.0.0.1:<port>/d?dn=".
    std::string QueryPrefix() const;
    std::vector<std::string> Queries() const;
    Server& Http() { return server_; }

private:
    Server server_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    std::vector<std::string> queries_;
};

}  // namespace devicesim
