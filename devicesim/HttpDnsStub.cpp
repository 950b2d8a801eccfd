/*
 * Looks up the dn parameter of GET /d in a table of reply texts, with the table and the query log
 * shared between handler and callers under one mutex.
 */
#include "devicesim/HttpDnsStub.h"

namespace devicesim {

HttpDnsStub::HttpDnsStub() {
    server_.Handle("GET", "/d", [this](const RecordedRequest& r) {
        std::string host;
        std::size_t at = r.query.find("dn=");
        // For "dn=a.com&x=1" the '&' is at 8, so 8 - 3 = 5 characters are taken. Without an '&'
        // the length is huge and substr stops at the end.
        if (at != std::string::npos) host = r.query.substr(at + 3, r.query.find('&', at) - (at + 3));
        std::lock_guard lock(mutex_);
        // Logged before the lookup, so unknown hosts appear too.
        queries_.push_back(host);
        auto it = answers_.find(host);
        if (it == answers_.end()) return HttpReply::Text("", 404);
        return HttpReply::Text(it->second);
    });
}

void HttpDnsStub::SetAnswer(const std::string& host, const std::string& reply) {
    std::lock_guard lock(mutex_);
    answers_[host] = reply;
}

std::string HttpDnsStub::QueryPrefix() const { return server_.HttpUrl("/d?dn="); }

std::vector<std::string> HttpDnsStub::Queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

}  // namespace devicesim
