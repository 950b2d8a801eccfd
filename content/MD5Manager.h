#pragma once
// MD5 digests of files, and the "<file>_md5.dat" side files that keep them.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Singleton.h"

class MD5Manager : public qorvi::Common::Singleton<MD5Manager> {
public:
    // 32 lower-case hex digits of the whole file; none (logged) when the file
    // cannot be read, which never equals any MD5.
    std::optional<std::string> BuildFileMd5(const std::string& path);
    static std::string FormatMD5(std::string_view bytes);
    void SaveMd5(const std::string& filePath, const std::string& md5SavePath);
    void SaveMd5(const std::string& filePath);
    // The text of path + "_md5.dat", or the empty text.
    std::string GetMd5(const std::string& path);
};
