/*
 * Wraps std::filesystem and file streams in static helpers that hash, measure, copy, move, delete
 * and walk files, and change a text file's encoding. Copying and walking recurse on themselves for
 * subfolders, while the operations that delete or run callbacks list a folder completely before
 * touching its entries. Re-encoding is one chain: GetEncodingType guesses the source encoding,
 * Decode turns the bytes into UTF-8, Encode builds the target bytes, and AtomicFile writes them.
 */
#include "foundation/FileUtil.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "engine/app/Application.h"
#include "engine/app/AtomicFile.h"
#include "engine/app/Log.h"

namespace fs = std::filesystem;

namespace qorvi::Util {
namespace {

std::vector<uint8_t> ReadAllBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    return bytes;
}

// Picks one to four bytes by the size of the code point and puts six bits in each continuation
// byte: U+20AC becomes E2 82 AC. Surrogate values are not rejected here, so the caller has to
// replace them first.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Strict UTF-8 reader for the UTF-16 encoders; a malformed sequence becomes U+FFFD.
std::vector<uint32_t> CodePoints(const std::string& text) {
    std::vector<uint32_t> cps;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size(), i = 0;
    while (i < n) {
        unsigned char c = s[i];
        // The high bits of the lead byte give the sequence length: 0xE2 >> 4 is 0xE, so three
        // bytes. Zero marks a stray continuation byte or an impossible lead.
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The length is checked against the end before the loop below reads s[i + k], which keeps
        // that read in bounds.
        if (len == 0 || i + len > n) {
            cps.push_back(0xFFFD);
            ++i;
            continue;
        }
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Surrogates and values above U+10FFFF are not characters, and the UTF-16 encoder could
        // not write them as such.
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            cps.push_back(0xFFFD);
            // Steps over one byte rather than the whole claimed length, so a good character after
            // a broken lead survives: C3 41 gives U+FFFD and then 'A'.
            ++i;
            continue;
        }
        cps.push_back(cp);
        i += len;
    }
    return cps;
}

// Turns 16-bit units from offset start into UTF-8; callers pass 2 to step over a byte-order mark.
// Unpaired surrogates become U+FFFD.
std::string DecodeUtf16(const std::vector<uint8_t>& b, size_t start, bool bigEndian) {
    std::string out;
    size_t i = start;
    auto unit = [&](size_t at) -> uint32_t {
        return bigEndian ? (uint32_t(b[at]) << 8) | b[at + 1] : (uint32_t(b[at + 1]) << 8) | b[at];
    };
    while (i + 1 < b.size()) {
        uint32_t u = unit(i);
        i += 2;
        // A high surrogate is joined with the next unit only if that one is a low surrogate: D83D
        // DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. Otherwise i stays on the next unit, which
        // is then decoded by itself.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < b.size()) {
            uint32_t lo = unit(i);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                i += 2;
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    if (i < b.size()) AppendUtf8(out, 0xFFFD);  // odd trailing byte
    return out;
}

// Without overwrite, an existing target makes copy_file throw.
void CopyOneFile(const fs::path& from, const fs::path& to, bool overwrite) {
    fs::copy_file(from, to, overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none);
}

}  // namespace

std::string FileUtil::DataPath() {
    return engine::Application::persistentDataPath() + "/" + AssetDir + "/";
}

std::string FileUtil::GetMD5HashFromFile(const std::string& fileName) {
    try {
        // Read-only: hashing must never need (or take) write access.
        std::ifstream in(fileName, std::ios::binary);
        if (!in) throw std::runtime_error("Could not open file '" + fileName + "'");
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
            throw std::runtime_error("MD5 unavailable");
        char buf[64 * 1024];
        // The last read usually comes up short and sets the fail state, yet gcount still holds the
        // bytes it got, so they are hashed before the loop condition ends the loop.
        while (in) {
            in.read(buf, sizeof buf);
            if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buf, static_cast<size_t>(in.gcount()));
        }
        if (in.bad()) throw std::runtime_error("read failed on '" + fileName + "'");
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_DigestFinal_ex(ctx.get(), md, &len);
        static const char* hex = "0123456789abcdef";
        std::string out;
        out.reserve(len * 2);
        for (unsigned int i = 0; i < len; ++i) {
            out += hex[md[i] >> 4];
            out += hex[md[i] & 0xF];
        }
        return out;
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("GetMD5HashFromFile() fail,error:") + e.what());
    }
}

// Sums the regular files directly inside the folder; files in subfolders are not counted. A path
// that is not a folder gives 0.
int64_t FileUtil::GetDirectorySize(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return 0;
    int64_t total = 0;
    for (const auto& entry : fs::directory_iterator(path)) {
        if (entry.is_regular_file()) total += static_cast<int64_t>(entry.file_size());
    }
    return total;
}

// Gives -1 when the path is not a regular file, so an empty file (0) can be told apart from an
// absent one.
int64_t FileUtil::GetFileSize(const std::string& filePath) {
    std::error_code ec;
    if (!fs::is_regular_file(filePath, ec)) return -1;
    return static_cast<int64_t>(fs::file_size(filePath));
}

// Creates the folders above the file, not the file. A bare name has an empty parent and needs
// nothing.
void FileUtil::CreatFilePath(const std::string& filepath) {
    fs::path parent = fs::path(filepath).parent_path();
    if (!parent.empty() && !fs::exists(parent)) fs::create_directories(parent);
}

void FileUtil::CreatPath(const std::string& path) {
    if (!fs::exists(path)) fs::create_directories(path);
}

// Empties the folder but leaves the folder itself in place. The first failed removal throws and
// leaves the remaining entries.
void FileUtil::DeleteDirectory(const std::string& path) {
    // Entries are collected first because removing them during iteration would leave it
    // unspecified whether the iterator still sees them.
    std::vector<fs::path> dirs, files;
    for (const auto& entry : fs::directory_iterator(path)) {
        (entry.is_directory() ? dirs : files).push_back(entry.path());
    }
    for (const auto& d : dirs) fs::remove_all(d);
    for (const auto& f : files) fs::remove(f);
}

// Merges the source tree into the destination: files found only in the destination stay. With
// overwrite false the first name clash throws, leaving what was already copied.
void FileUtil::CopyDirectory(const std::string& sourcePath, const std::string& destinationPath, bool overwrite) {
    fs::create_directories(destinationPath);
    for (const auto& entry : fs::directory_iterator(sourcePath)) {
        fs::path target = fs::path(destinationPath) / entry.path().filename();
        if (entry.is_directory()) {
            fs::create_directories(target);
            CopyDirectory(entry.path().string(), target.string(), overwrite);
        } else {
            CopyOneFile(entry.path(), target, overwrite);
        }
    }
}

void FileUtil::CopyFile(const std::string& sourcePath, const std::string& destinationPath, bool overwrite) {
    CreatFilePath(destinationPath);
    CopyOneFile(sourcePath, destinationPath, overwrite);
}

// Moves the file, creating the destination's folders first; the source is gone afterwards.
void FileUtil::RemoveFile(const std::string& sourcePath, const std::string& destinationPath) {
    CreatFilePath(destinationPath);
    // A move never replaces an existing file.
    if (fs::exists(destinationPath))
        throw fs::filesystem_error("move", sourcePath, destinationPath,
                                   std::make_error_code(std::errc::file_exists));
    std::error_code ec;
    fs::rename(sourcePath, destinationPath, ec);
    // A rename cannot cross file systems, so the move becomes a copy and then a delete. The source
    // is removed last, so a failed copy, which throws, leaves it intact.
    if (ec == std::errc::cross_device_link) {
        fs::copy_file(sourcePath, destinationPath);
        fs::remove(sourcePath);
    } else if (ec) {
        throw fs::filesystem_error("move", sourcePath, destinationPath, ec);
    }
}

// Empties the folder as far as possible and keeps the folder itself. Failures below it are
// swallowed, but listing the given path still throws when that path cannot be opened.
void FileUtil::SafeDeleteDirectory(const std::string& path) {
    std::vector<fs::path> dirs, files;
    for (const auto& entry : fs::directory_iterator(path)) {
        (entry.is_directory() ? dirs : files).push_back(entry.path());
    }
    std::error_code ec;
    for (const auto& d : dirs) {
        if (!fs::exists(d, ec)) continue;
        try {
            SafeDeleteDirectory(d.string());
        } catch (const std::exception&) {
        }
        // A subfolder that still holds something undeletable is not empty and is left standing.
        if (fs::is_empty(d, ec)) fs::remove(d, ec);
    }
    for (const auto& f : files) {
        if (fs::exists(f, ec)) fs::remove(f, ec);
    }
}

// Copies what it can: a file already in the destination keeps its content, and a file that fails
// to copy is skipped. Creating or listing a folder can still throw.
void FileUtil::SafeCopyDirectory(const std::string& sourcePath, const std::string& destinationPath) {
    fs::create_directories(destinationPath);
    for (const auto& entry : fs::directory_iterator(sourcePath)) {
        fs::path target = fs::path(destinationPath) / entry.path().filename();
        if (entry.is_directory()) {
            fs::create_directories(target);
            SafeCopyDirectory(entry.path().string(), target.string());
        } else {
            std::error_code ec;
            fs::copy_file(entry.path(), target, fs::copy_options::none, ec);
        }
    }
}

// Cuts at the last dot, provided it lies in the last path part: "a/b.tar.gz" gives "a/b.tar",
// while "a.b/c" comes back unchanged.
std::string FileUtil::RemoveExpandName(const std::string& name) {
    size_t slash = name.find_last_of('/');
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

// The result includes the dot, so "a/b.tar.gz" gives ".gz", unlike the filters below, which take
// extensions without it. A name ending in a dot gives an empty text.
std::string FileUtil::GetExpandName(const std::string& name) {
    size_t slash = name.find_last_of('/');
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == name.size())
        return {};
    return name.substr(dot);
}

// Splits by the platform's own path rules, whereas GetFileNameBySring recognises '/' alone.
std::string FileUtil::GetFileNameByPath(const std::string& path) {
    return fs::path(path).filename().string();
}

std::string FileUtil::GetFileNameBySring(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Drops the last part and its slash: "a/b/c" gives "a/b". A text without a slash gives an empty
// one.
std::string FileUtil::GetUpperPath(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// newName is a complete target path; it is not joined to the folder of path. If path is not a
// regular file, the call does nothing.
void FileUtil::ChangeFileName(const std::string& path, const std::string& newName) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return;
    if (fs::exists(newName))
        throw fs::filesystem_error("move", path, newName, std::make_error_code(std::errc::file_exists));
    fs::rename(path, newName);
}

std::string FileUtil::Decode(const std::vector<uint8_t>& b, TextEncoding encoding) {
    // A byte-order mark wins over the given encoding, as text readers do.
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return std::string(b.begin() + 3, b.end());
    // The mark itself is skipped by starting at offset 2, so it does not end up in the text.
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return DecodeUtf16(b, 2, true);
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return DecodeUtf16(b, 2, false);
    switch (encoding) {
        case TextEncoding::BigEndianUnicode: return DecodeUtf16(b, 0, true);
        case TextEncoding::Unicode: return DecodeUtf16(b, 0, false);
        case TextEncoding::UTF8:
        case TextEncoding::Default: break;
    }
    // UTF-8 and Default bytes are already the internal form and are copied without validation.
    return std::string(b.begin(), b.end());
}

// UTF8 and both UTF-16 forms start with a byte-order mark; Default writes the text's bytes as they
// are.
std::vector<uint8_t> FileUtil::Encode(const std::string& text, TextEncoding encoding) {
    std::vector<uint8_t> out;
    switch (encoding) {
        case TextEncoding::Default:
            out.assign(text.begin(), text.end());
            break;
        case TextEncoding::UTF8:
            out.resize(text.size() + 3);
            out[0] = 0xEF, out[1] = 0xBB, out[2] = 0xBF;
            std::copy(text.begin(), text.end(), out.begin() + 3);
            break;
        case TextEncoding::BigEndianUnicode:
        case TextEncoding::Unicode: {
            bool be = encoding == TextEncoding::BigEndianUnicode;
            auto put = [&](uint32_t u) {
                if (be) { out.push_back(uint8_t(u >> 8)); out.push_back(uint8_t(u)); }
                else { out.push_back(uint8_t(u)); out.push_back(uint8_t(u >> 8)); }
            };
            // Written through put, the mark takes the chosen byte order: FE FF for big-endian, FF
            // FE for little-endian.
            put(0xFEFF);
            for (uint32_t cp : CodePoints(text)) {
                // Code points beyond 16 bits need a surrogate pair: U+1F600 less 0x10000 is
                // 0xF600, whose upper ten bits give D83D and lower ten DE00.
                if (cp >= 0x10000) {
                    cp -= 0x10000;
                    put(0xD800 + (cp >> 10));
                    put(0xDC00 + (cp & 0x3FF));
                } else {
                    put(cp);
                }
            }
            break;
        }
    }
    return out;
}

// The whole result is built in memory before anything is written, so source and target may be the
// same file, and a detection error leaves the target untouched.
void FileUtil::ConvertFileEncoding(const std::string& sourceFile, const std::string& destFile,
                                   TextEncoding targetEncoding) {
    std::string text = Decode(ReadAllBytes(sourceFile), GetEncodingType(sourceFile));
    std::vector<uint8_t> bytes = Encode(text, targetEncoding);
    // An empty destFile means converting the source in place.
    const std::string& target = destFile.empty() ? sourceFile : destFile;
    std::string error;
    if (!engine::AtomicFile::Write(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                   &error))
        throw std::runtime_error("ConvertFileEncoding: " + target + ": " + error);
}

TextEncoding FileUtil::GetEncodingType(const std::string& FILE_NAME) {
    std::ifstream stream(FILE_NAME, std::ios::binary);
    if (!stream)
        throw fs::filesystem_error("open", FILE_NAME, std::make_error_code(std::errc::no_such_file_or_directory));
    return GetEncodingType(stream);
}

// Tries UTF-8 first and looks at byte-order marks after that. Plain ASCII and empty input count as
// UTF8, and the exception from IsUTF8Bytes passes through to the caller.
TextEncoding FileUtil::GetEncodingType(std::ifstream& fs) {
    TextEncoding result = TextEncoding::Default;
    std::vector<uint8_t> ss((std::istreambuf_iterator<char>(fs)), std::istreambuf_iterator<char>());
    fs.close();
    if (ss.size() > 0x7FFFFFFF) ss.clear();
    // FE and FF cannot occur in the accepted UTF-8 patterns, so UTF-16 data with a mark fails here
    // and goes on to the checks below. Decode tests the two-byte marks again by itself, whatever
    // is reported here.
    if (IsUTF8Bytes(ss)) return TextEncoding::UTF8;
    if (ss.size() >= 3) {
        if (ss[0] == 0xEF && ss[1] == 0xBB && ss[2] == 0xBF) return TextEncoding::UTF8;
        if (ss[0] == 0xFE && ss[1] == 0xFF && ss[2] == 0x00) return TextEncoding::BigEndianUnicode;
        if (ss[0] == 0xFF && ss[1] == 0xFE && ss[2] == 0x41) return TextEncoding::Unicode;
    }
    return result;
}

bool FileUtil::IsUTF8Bytes(const std::vector<uint8_t>& data) {
    // Bytes left in the current character, counting the present one; 1 means that the next byte
    // starts a new character.
    int charByteCounter = 1;
    for (uint8_t cur : data) {
        if (charByteCounter == 1) {
            if (cur >= 0x80) {
                int n = 0;
                // Counts the leading one bits: 0xE2 is 11100010, so n is 3 and two continuation
                // bytes must follow. A count of 1 is a continuation byte out of place.
                for (uint8_t c = cur; c & 0x80; c = uint8_t(c << 1)) ++n;
                if (n == 1 || n >= 7) return false;
                charByteCounter = n;
            }
        } else {
            if ((cur & 0xC0) != 0x80) return false;
            --charByteCounter;
        }
    }
    if (charByteCounter > 1) throw std::runtime_error("非预期的byte格式");
    return true;
}

// Handles the files of a folder before going into its subfolders. expandName is given without its
// dot: "txt" matches names ending in ".txt". Errors from listing a folder are not caught and end
// the walk.
void FileUtil::RecursionFileExecute(const std::string& path, const std::optional<std::string>& expandName,
                                    const std::function<void(const std::string&)>& handle) {
    // The listing is finished before the first callback, so handle may add or delete files here
    // without disturbing the iteration.
    std::vector<fs::path> dirs, files;
    for (const auto& entry : fs::directory_iterator(path)) {
        (entry.is_directory() ? dirs : files).push_back(entry.path());
    }
    for (const auto& f : files) {
        std::string file = f.string();
        try {
            if (!expandName || file.ends_with("." + *expandName)) handle(file);
        } catch (const std::exception& e) {
            engine::Log::Error("RecursionFileExecute Error :" + file + " Exception:" + e.what());
        }
    }
    for (const auto& d : dirs) RecursionFileExecute(d.string(), expandName, handle);
}

std::vector<std::string> FileUtil::GetAllFileNamesByPath(const std::string& path,
                                                         const std::optional<std::vector<std::string>>& expandNames) {
    std::vector<std::string> list;
    RecursionFind(list, path, expandNames);
    return list;
}

// Appends to list without clearing it, which lets the recursion gather the whole tree in one
// vector. Files of a folder come before those of its subfolders, in whatever order the file system
// reports them.
void FileUtil::RecursionFind(std::vector<std::string>& list, const std::string& path,
                             const std::optional<std::vector<std::string>>& expandNames) {
    std::vector<fs::path> dirs;
    for (const auto& entry : fs::directory_iterator(path)) {
        if (entry.is_directory()) {
            dirs.push_back(entry.path());
        } else if (ExpandFilter(entry.path().string(), expandNames)) {
            list.push_back(entry.path().string());
        }
    }
    for (const auto& d : dirs) RecursionFind(list, d.string(), expandNames);
}

// An absent list accepts every name and an empty list accepts names without any dot. Otherwise one
// matching ending is enough, compared with case and given without the dot.
bool FileUtil::ExpandFilter(const std::string& name, const std::optional<std::vector<std::string>>& expandNames) {
    if (!expandNames) return true;
    if (expandNames->empty()) return name.find('.') == std::string::npos;
    for (const auto& ext : *expandNames) {
        if (name.ends_with("." + ext)) return true;
    }
    return false;
}

}  // namespace qorvi::Util
