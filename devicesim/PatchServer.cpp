/*
 * Turns a list of versions, patches and files into an XML index and serves it together with the
 * file bytes. Publish builds the index, stores the bytes by URL name and registers one handler per
 * file; the constructor registers the index itself. Handlers look up text, bytes, status and
 * damage counters under the mutex at request time, so later calls act on handlers already
 * registered.
 */
#include "devicesim/PatchServer.h"

#include <charconv>

#include <openssl/evp.h>

namespace devicesim {

const char* PatchServer::kFolder = "/dist/QorviSimulator/Development";

namespace {
// Works on one input character at a time, so the '&' of an entity it has just written is not
// escaped again: "a<b&c" becomes "a&lt;b&amp;c".
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}
std::string Element(const char* name, const std::string& value) {
    return std::string("<") + name + ">" + Escape(value) + "</" + name + ">";
}
// to_chars writes the shortest text that reads back as the same float and ignores the locale, so
// the decimal sign is a point.
std::string FloatText(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : "0";
}
}  // namespace

PatchServer::PatchServer(ServerOptions options) : server_(options) {
    server_.Handle("GET", std::string(kFolder) + "/ServerInfo.xml", [this](const RecordedRequest&) {
        std::lock_guard lock(mutex_);
        // Failed requests count too, since this comes before the status check.
        ++serverInfoRequests_;
        if (serverInfoStatus_ != 200) return HttpReply::Text("unavailable", serverInfoStatus_);
        HttpReply reply = HttpReply::Text(xml_);
        reply.contentType = "application/xml";
        return reply;
    });
}

// Lower-case hex, high half of each byte first: 0xa3 gives "a3". An MD5 digest has 16 bytes, so
// the text has 32 characters.
std::string PatchServer::Md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

// The XML and the hashes are built before the lock is taken, so running requests wait only for the
// storing and registering.
void PatchServer::Publish(const std::vector<PatchVersionSpec>& versions) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ServerInfo>";
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& v : versions) {
        xml += "<GameVersion>" + Element("Version", v.version) + "<Pathces>";
        for (const auto& p : v.patches) {
            xml += "<Pathces>" + Element("Version", p.version) + Element("Des", p.des) + "<Files>";
            for (const auto& f : p.files) {
                // The URL name is the key for bytes, damage and request counts. Two files with the
                // same one share an entry and the later bytes win, so give a separate urlName when
                // a name recurs with other content.
                std::string urlName = f.urlName.empty() ? f.name : f.urlName;
                // In units of 1024 bytes: 1536 bytes give 1.5. A size above 0 in the spec is
                // listed as given, even if it does not match the bytes.
                float size = f.sizeKb > 0 ? f.sizeKb : static_cast<float>(f.bytes.size()) / 1024.0f;
                xml += "<Patch>" + Element("Name", f.name) +
                       Element("Url", BaseUrl() + kFolder + "/AssetBundles/" + urlName) +
                       Element("Platform", f.platform) + Element("Md5", Md5Hex(f.bytes)) +
                       Element("Size", FloatText(size)) + "</Patch>";
                files.emplace_back(urlName, f.bytes);
            }
            xml += "</Files></Pathces>";
        }
        xml += "</Pathces></GameVersion>";
    }
    xml += "</ServerInfo>\n";
    std::lock_guard lock(mutex_);
    xml_ = xml;
    for (const auto& [name, bytes] : files) {
        files_[name] = bytes;
        // The handler copies the name but reads the bytes from files_ when asked, so publishing
        // the name again changes what it sends.
        server_.Handle("GET", std::string(kFolder) + "/AssetBundles/" + name, [this, name = name](const RecordedRequest&) {
            std::lock_guard inner(mutex_);
            ++requests_[name];
            std::string body = files_[name];
            if (corrupt_[name] > 0) {
                --corrupt_[name];
                // XOR with a non-zero value is sure to change the first byte and keeps the length.
                // An empty file has no byte to change and becomes "x". Only the local copy is
                // altered, so the file is intact again once the count reaches 0.
                if (body.empty()) body = "x";
                else body[0] = static_cast<char>(body[0] ^ 0x5a);
            }
            HttpReply reply = HttpReply::Text(body);
            reply.contentType = "application/octet-stream";
            return reply;
        });
    }
}

void PatchServer::CorruptNext(const std::string& urlName, int times) {
    std::lock_guard lock(mutex_);
    // Sets the count rather than adding to it; 0 cancels damage still to come.
    corrupt_[urlName] = times;
}

void PatchServer::FailServerInfo(int status) {
    std::lock_guard lock(mutex_);
    // 200 brings the normal index back.
    serverInfoStatus_ = status;
}

std::string PatchServer::BaseUrl() const { return server_.HttpUrl(); }

std::string PatchServer::ServerInfoXml() const {
    std::lock_guard lock(mutex_);
    return xml_;
}

int PatchServer::FileRequests(const std::string& urlName) const {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(urlName);
    return it == requests_.end() ? 0 : it->second;
}

int PatchServer::ServerInfoRequests() const {
    std::lock_guard lock(mutex_);
    return serverInfoRequests_;
}

}  // namespace devicesim
