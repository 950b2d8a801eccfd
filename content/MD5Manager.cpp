/*
 * Turns file digests into lower-case hex and keeps them in side files, so that SaveMd5 writes what
 * GetMd5 later reads.
 */
#include "content/MD5Manager.h"

#include <exception>

#include "content/FileTool.h"
#include "engine/app/AtomicFile.h"
#include "engine/app/Log.h"
#include "foundation/FileUtil.h"

std::optional<std::string> MD5Manager::BuildFileMd5(const std::string& path) {
    try {
        return qorvi::Util::FileUtil::GetMD5HashFromFile(path);
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return std::nullopt;
    }
}

std::string MD5Manager::FormatMD5(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, so the shift gives an index from 0 to 15; the byte 0x3f becomes "3f".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

void MD5Manager::SaveMd5(const std::string& filePath, const std::string& md5SavePath) {
    std::optional<std::string> md5 = BuildFileMd5(filePath);
    // An unreadable source still writes a side file, with empty text that GetMd5 returns and that
    // equals no digest.
    FileTool::CreateFile(md5SavePath + "_md5.dat", md5.value_or(""));
}

void MD5Manager::SaveMd5(const std::string& filePath) { SaveMd5(filePath, filePath); }

std::string MD5Manager::GetMd5(const std::string& path) {
    return engine::AtomicFile::Read(path + "_md5.dat").value_or("");
}
