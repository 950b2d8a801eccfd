/*
 * Derives every local name of a download from its URL once, in the constructor, so that derived
 * classes only need m_SaveFilePath. An empty m_SaveFilePath marks a URL whose name was refused,
 * and a derived Download has to test for it before writing.
 */
#include "content/DownLoadItem.h"

#include "content/FileTool.h"

namespace {
// Returns -1 for a character that is not a hex digit, which makes LastSegment keep a malformed
// escape as plain text.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string DownLoadItem::LastSegment(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::size_t scheme = path.find("://");
    if (scheme != std::string::npos) {
        std::size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    std::string raw = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size() && Hex(raw[i + 1]) >= 0 && Hex(raw[i + 2]) >= 0) {
            out.push_back(static_cast<char>(Hex(raw[i + 1]) * 16 + Hex(raw[i + 2])));
            i += 2;
        } else {
            out.push_back(raw[i]);
        }
    }
    return out;
}

DownLoadItem::DownLoadItem(const std::string& url, const std::string& path) : m_Url(url), m_SavePath(path) {
    std::string name = LastSegment(url);
    // The extension keeps its dot: "a.tar.gz" splits into "a.tar" and ".gz".
    std::size_t dot = name.rfind('.');
    m_FileNameWithoutExt = dot == std::string::npos ? name : name.substr(0, dot);
    m_FileExt = dot == std::string::npos ? std::string() : name.substr(dot);
    m_FileName = m_FileNameWithoutExt + m_FileExt;
    // A decoded "/" or ".." from the URL must never leave the folder.
    m_SaveFilePath = FileTool::SafeJoin(path, m_FileName, false).value_or("");
    m_StartDownLoad = false;
}

engine::Routine DownLoadItem::Download(std::function<void()> /*callback*/) { co_await engine::NextFrame(); }
