#pragma once
// File-system helpers: MD5 of a file, folder sizes, copy/move/delete of
// files and folder trees (Safe variants swallow per-entry failures), path
// and extension texts, text-encoding detection and re-encoding, and
// recursive walks with an extension filter. Failures are raised to the
// caller as exceptions unless an operation says otherwise.
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qorvi::Util {

// The encodings GetEncodingType can report. Default is the system's
// default text encoding: UTF-8 without a byte-order mark.
enum class TextEncoding { Default, UTF8, BigEndianUnicode, Unicode };

class FileUtil {
public:
    static constexpr const char* AssetDir = "ABResouces";
    static inline bool DebugMode = false;
    static inline std::string game = "SImulator";

    // Persistent data folder + "/ABResouces/".
    static std::string DataPath();

    // 32 lower-case hex digits; raises "GetMD5HashFromFile() fail,error:..."
    static std::string GetMD5HashFromFile(const std::string& fileName);

    static int64_t GetDirectorySize(const std::string& path);
    static int64_t GetFileSize(const std::string& filePath);
    static void CreatFilePath(const std::string& filepath);
    static void CreatPath(const std::string& path);
    static void DeleteDirectory(const std::string& path);
    static void CopyDirectory(const std::string& sourcePath, const std::string& destinationPath, bool overwrite);
    static void CopyFile(const std::string& sourcePath, const std::string& destinationPath, bool overwrite);
    static void RemoveFile(const std::string& sourcePath, const std::string& destinationPath);
    static void SafeDeleteDirectory(const std::string& path);
    static void SafeCopyDirectory(const std::string& sourcePath, const std::string& destinationPath);

    static std::string RemoveExpandName(const std::string& name);
    static std::string GetExpandName(const std::string& name);
    static std::string GetFileNameByPath(const std::string& path);
    static std::string GetFileNameBySring(const std::string& path);
    static std::string GetUpperPath(const std::string& path);
    static void ChangeFileName(const std::string& path, const std::string& newName);

    // Rewrites through a temporary file beside the target and a rename, so an
    // interrupted conversion never leaves a half-written file.
    static void ConvertFileEncoding(const std::string& sourceFile, const std::string& destFile,
                                    TextEncoding targetEncoding);
    static TextEncoding GetEncodingType(const std::string& FILE_NAME);
    // Reads from the stream's position to its end, then closes it.
    static TextEncoding GetEncodingType(std::ifstream& fs);
    // Raises "非预期的byte格式" when the data end inside a character.
    static bool IsUTF8Bytes(const std::vector<uint8_t>& data);

    // expandName absent: every file. Per-file failures are logged and skipped.
    static void RecursionFileExecute(const std::string& path, const std::optional<std::string>& expandName,
                                     const std::function<void(const std::string&)>& handle);
    static std::vector<std::string> GetAllFileNamesByPath(const std::string& path,
                                                          const std::optional<std::vector<std::string>>& expandNames);
    static void RecursionFind(std::vector<std::string>& list, const std::string& path,
                              const std::optional<std::vector<std::string>>& expandNames);
    static bool ExpandFilter(const std::string& name, const std::optional<std::vector<std::string>>& expandNames);

    // Text codecs behind ConvertFileEncoding (internal text is UTF-8).
    static std::string Decode(const std::vector<uint8_t>& bytes, TextEncoding encoding);
    static std::vector<uint8_t> Encode(const std::string& text, TextEncoding encoding);
};

}  // namespace qorvi::Util
