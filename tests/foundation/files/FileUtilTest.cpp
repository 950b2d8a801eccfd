/*
 * Checks the file helpers against real files: hashes, sizes, deleting, copying, moving, path
 * splitting, encoding detection and conversion, and folder walks. Each fixture test builds a small
 * tree in its own temporary folder through Write, calls a static helper with full paths from P,
 * and reads the result back as raw bytes. Path and byte checks that need no disk run as tables of
 * cases. Many tests pin down what happens to existing, missing or damaged input, since helpers
 * with similar tasks differ there.
 */
#include "foundation/FileUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/app/Log.h"

namespace fs = std::filesystem;
using qorvi::Util::FileUtil;
using qorvi::Util::TextEncoding;

namespace {

using Bytes = std::vector<uint8_t>;

class FileUtilTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("gs-fileutil-" + std::to_string(rd()));
        fs::create_directories(root_);
    }
    void TearDown() override {
        // The error_code overload reports a failed removal without throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
        engine::Log::SetStderr(true);
    }
    std::string P(const std::string& rel) const { return (root_ / rel).string(); }
    void Write(const std::string& rel, const Bytes& b) const {
        // Creates the parent folders first, so tests can write nested paths such as d/sub/deep/b
        // in one call.
        fs::create_directories(fs::path(P(rel)).parent_path());
        // The temporary stream closes at the end of the statement, so the helper under test sees
        // the complete file.
        std::ofstream(P(rel), std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    void Write(const std::string& rel, const std::string& s) const { Write(rel, Bytes(s.begin(), s.end())); }
    Bytes Read(const std::string& rel) const {
        std::ifstream in(P(rel), std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string ReadText(const std::string& rel) const {
        Bytes b = Read(rel);
        return std::string(b.begin(), b.end());
    }
    fs::path root_;
};

TEST_F(FileUtilTest, Md5OfKnownContentsIsLowerCaseHex) {
    Write("empty", "");
    Write("fox", "The quick brown fox jumps over the lazy dog");
    EXPECT_EQ(FileUtil::GetMD5HashFromFile(P("empty")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(FileUtil::GetMD5HashFromFile(P("fox")), "9e107d9d372bb6826bd81d3542a419d6");
}

TEST_F(FileUtilTest, Md5OfAReadOnlyFileWorksAndLeavesItUntouched) {
    Write("ro", "abc");
    // Without write permission an ordinary user can open the file for reading only, so hashing
    // must not ask for more.
    fs::permissions(P("ro"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto before = fs::last_write_time(P("ro"));
    EXPECT_EQ(FileUtil::GetMD5HashFromFile(P("ro")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(fs::last_write_time(P("ro")), before);
}

TEST_F(FileUtilTest, Md5OfAMissingFileRaisesWithItsPrefix) {
    try {
        FileUtil::GetMD5HashFromFile(P("nothing"));
        FAIL() << "no error raised";
    } catch (const std::exception& e) {
        // rfind with position 0 matches at the very start only, which makes this a prefix test;
        // the rest of the message is left open.
        EXPECT_EQ(std::string(e.what()).rfind("GetMD5HashFromFile() fail,error:", 0), 0u) << e.what();
    }
}

TEST_F(FileUtilTest, SizesOfFilesAndFolders) {
    Write("d/a", "12345");
    Write("d/b", "123");
    Write("d/sub/c", "1234567");
    fs::create_directories(P("onlysub/x"));
    Write("onlysub/x/y", "123");
    EXPECT_EQ(FileUtil::GetFileSize(P("d/a")), 5);
    EXPECT_EQ(FileUtil::GetFileSize(P("missing")), -1);
    // Only a and b count, 5 + 3 = 8; the 7 bytes in sub are left out. For the same reason onlysub
    // gives 0.
    EXPECT_EQ(FileUtil::GetDirectorySize(P("d")), 8);  // sub-folders not counted
    EXPECT_EQ(FileUtil::GetDirectorySize(P("onlysub")), 0);
    // A missing folder gives 0, where a missing file gives -1, so a caller cannot tell a missing
    // folder from an empty one by size.
    EXPECT_EQ(FileUtil::GetDirectorySize(P("missing")), 0);
}

TEST_F(FileUtilTest, DeleteDirectoryEmptiesButKeepsTheFolder) {
    Write("d/a", "1");
    Write("d/sub/deep/b", "2");
    FileUtil::DeleteDirectory(P("d"));
    EXPECT_TRUE(fs::is_directory(P("d")));
    EXPECT_TRUE(fs::is_empty(P("d")));
    // A missing folder is an error here and not treated as already empty.
    EXPECT_THROW(FileUtil::DeleteDirectory(P("missing")), fs::filesystem_error);
}

TEST_F(FileUtilTest, SafeDeleteDirectoryEmptiesNestedFolders) {
    Write("d/a", "1");
    Write("d/sub/deep/b", "2");
    FileUtil::SafeDeleteDirectory(P("d"));
    EXPECT_TRUE(fs::is_directory(P("d")));
    EXPECT_TRUE(fs::is_empty(P("d")));
}

TEST_F(FileUtilTest, CopyDirectoryReplacesOnlyWhenAsked) {
    Write("src/a", "new-a");
    Write("src/sub/b", "new-b");
    Write("dst/a", "old-a");
    // dst/a is in the way and replacing is off, so the copy throws and the old contents must
    // survive.
    EXPECT_THROW(FileUtil::CopyDirectory(P("src"), P("dst"), false), fs::filesystem_error);
    EXPECT_EQ(ReadText("dst/a"), "old-a");
    FileUtil::CopyDirectory(P("src"), P("dst"), true);
    EXPECT_EQ(ReadText("dst/a"), "new-a");
    EXPECT_EQ(ReadText("dst/sub/b"), "new-b");
}

TEST_F(FileUtilTest, SafeCopyDirectoryKeepsExistingFilesAndGoesOn) {
    Write("src/a", "new-a");
    Write("src/z", "new-z");
    Write("src/sub/b", "new-b");
    Write("dst/a", "old-a");
    // The clash on a is skipped without an exception, and the files after it, z and sub/b, are
    // still copied.
    FileUtil::SafeCopyDirectory(P("src"), P("dst"));
    EXPECT_EQ(ReadText("dst/a"), "old-a");
    EXPECT_EQ(ReadText("dst/z"), "new-z");
    EXPECT_EQ(ReadText("dst/sub/b"), "new-b");
}

TEST_F(FileUtilTest, CopyAndMoveCreateTheTargetFolder) {
    Write("a", "A");
    // Neither x nor x/y exists yet; the copy has to create both.
    FileUtil::CopyFile(P("a"), P("x/y/a"), false);
    EXPECT_EQ(ReadText("x/y/a"), "A");
    EXPECT_THROW(FileUtil::CopyFile(P("a"), P("x/y/a"), false), fs::filesystem_error);
    FileUtil::RemoveFile(P("a"), P("m/n/a"));
    EXPECT_FALSE(fs::exists(P("a")));
    EXPECT_EQ(ReadText("m/n/a"), "A");
    Write("b", "B");
    // The refused move must leave b in place as well, since the rename below still needs it.
    EXPECT_THROW(FileUtil::RemoveFile(P("b"), P("m/n/a")), fs::filesystem_error);
    EXPECT_EQ(ReadText("m/n/a"), "A");  // a move never replaces
    FileUtil::ChangeFileName(P("missing"), P("whatever"));  // absent source: nothing happens
    FileUtil::ChangeFileName(P("b"), P("c"));
    EXPECT_EQ(ReadText("c"), "B");
    // Only the folders leading to the path are created, not the file itself.
    FileUtil::CreatFilePath(P("q/r/file.txt"));
    EXPECT_TRUE(fs::is_directory(P("q/r")));
    EXPECT_FALSE(fs::exists(P("q/r/file.txt")));
}

struct PathCase {
    const char* input;
    // A plain function pointer is enough because the helpers are static members taking one string.
    std::string (*op)(const std::string&);
    const char* expected;
};
class PathTexts : public testing::TestWithParam<PathCase> {};
TEST_P(PathTexts, Splits) { EXPECT_EQ(GetParam().op(GetParam().input), GetParam().expected); }
// Only the last dot counts, so b.c.txt loses just .txt, and a dot in a folder name, as in
// a.d/readme, is no extension. A path ending in a slash has an empty file name.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathTexts,
    testing::Values(PathCase{"a/b/c.txt", &FileUtil::GetFileNameBySring, "c.txt"},
                    PathCase{"c.txt", &FileUtil::GetFileNameBySring, "c.txt"},
                    PathCase{"a/b/", &FileUtil::GetFileNameBySring, ""},
                    PathCase{"a/b/c.txt", &FileUtil::GetUpperPath, "a/b"},
                    PathCase{"c.txt", &FileUtil::GetUpperPath, ""},
                    PathCase{"a/b.c.txt", &FileUtil::RemoveExpandName, "a/b.c"},
                    PathCase{"a.d/readme", &FileUtil::RemoveExpandName, "a.d/readme"},
                    PathCase{"README", &FileUtil::GetExpandName, ""},
                    PathCase{"a.d/readme", &FileUtil::GetExpandName, ""},
                    PathCase{"x/pic.png", &FileUtil::GetExpandName, ".png"},
                    PathCase{"x/y/pic.png", &FileUtil::GetFileNameByPath, "pic.png"}));

struct FilterCase {
    const char* name;
    // No list and an empty list differ: nullopt accepts any name, while an empty list accepts
    // dir/file but refuses dir.d/file.
    std::optional<std::vector<std::string>> exts;
    bool accepted;
};
class ExpandFilterCases : public testing::TestWithParam<FilterCase> {};
TEST_P(ExpandFilterCases, Decides) {
    EXPECT_EQ(FileUtil::ExpandFilter(GetParam().name, GetParam().exts), GetParam().accepted);
}
// Extensions are given without the dot but need one in the name, so xpng is refused, and case
// matters, so x.PNG is too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandFilterCases,
    testing::Values(FilterCase{"x.png", std::vector<std::string>{"png", "jpg"}, true},
                    FilterCase{"x.jpg", std::vector<std::string>{"png", "jpg"}, true},
                    FilterCase{"x.PNG", std::vector<std::string>{"png", "jpg"}, false},
                    FilterCase{"xpng", std::vector<std::string>{"png"}, false},
                    FilterCase{"any.thing", std::nullopt, true},
                    FilterCase{"dir/file", std::vector<std::string>{}, true},
                    FilterCase{"dir.d/file", std::vector<std::string>{}, false}));

struct Utf8Case {
    Bytes data;
    bool utf8;
};
class Utf8Bytes : public testing::TestWithParam<Utf8Case> {};
TEST_P(Utf8Bytes, Tests) { EXPECT_EQ(FileUtil::IsUTF8Bytes(GetParam().data), GetParam().utf8); }
// The leading one bits of the first byte give the length: 0xC3 starts two bytes and 0xF8 five.
// Following bytes must begin with the bits 10, which 0x41 does not.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Bytes,
                         testing::Values(Utf8Case{{}, true}, Utf8Case{{'a', 'b'}, true},
                                         Utf8Case{{0xC3, 0xA9}, true},                    // é
                                         Utf8Case{{0xA9}, false},                         // stray continuation
                                         Utf8Case{{0xF8, 0x88, 0x80, 0x80, 0x80}, true},  // five-byte form
                                         Utf8Case{{0xFE, 0x80}, false}, Utf8Case{{0xC3, 0x41}, false}));

TEST(Utf8BytesEnd, DataEndingInsideACharacterRaises) {
    try {
        // 0xC3 promises a second byte that never comes. Data cut off like this raises an error,
        // while a wrong byte in the same place returns false.
        FileUtil::IsUTF8Bytes({'a', 0xC3});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "非预期的byte格式");
    }
}

struct EncodingCase {
    const char* label;
    Bytes bytes;
    TextEncoding expected;
};
// Joins the temporary folder of the fixture with the case parameter, because detection reads a
// file.
class EncodingDetection : public FileUtilTest, public testing::WithParamInterface<EncodingCase> {};
TEST_P(EncodingDetection, Detects) {
    Write("f", GetParam().bytes);
    EXPECT_EQ(FileUtil::GetEncodingType(P("f")), GetParam().expected) << GetParam().label;
}
// Files without a mark count as UTF8 if their bytes are valid, the empty file included. After FF
// FE the third byte matters as well: 0x41 gives Unicode, 0x42 gives Default, and a file of just
// the two bytes gives Default.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodingDetection,
    testing::Values(EncodingCase{"empty", {}, TextEncoding::UTF8}, EncodingCase{"ascii", {'h', 'i'}, TextEncoding::UTF8},
                    EncodingCase{"utf8 no mark", {'a', 0xC3, 0xA9}, TextEncoding::UTF8},
                    EncodingCase{"utf8 mark", {0xEF, 0xBB, 0xBF, 'a'}, TextEncoding::UTF8},
                    EncodingCase{"utf16be", {0xFE, 0xFF, 0x00, 0x41}, TextEncoding::BigEndianUnicode},
                    EncodingCase{"utf16le A", {0xFF, 0xFE, 0x41, 0x00}, TextEncoding::Unicode},
                    EncodingCase{"utf16le B", {0xFF, 0xFE, 0x42, 0x00}, TextEncoding::Default},
                    EncodingCase{"short", {0xFF, 0xFE}, TextEncoding::Default}));

TEST_F(FileUtilTest, EncodingOfAFileEndingInsideACharacterRaises) {
    Write("f", Bytes{'a', 0xC3});
    // The error from the byte check must reach the caller and not turn into some fallback
    // encoding.
    EXPECT_THROW(FileUtil::GetEncodingType(P("f")), std::runtime_error);
}

TEST_F(FileUtilTest, ConvertInPlaceRewritesTheSourceAndLeavesNoTemporary) {
    Write("t.txt", std::string("h\xC3\xA9"));  // "hé" in UTF-8
    // An empty target means writing back to the source file.
    FileUtil::ConvertFileEncoding(P("t.txt"), "", TextEncoding::Unicode);
    // FF FE marks little-endian UTF-16, so é, U+00E9, is stored as E9 00; the big-endian output
    // below has the mark and each pair swapped.
    EXPECT_EQ(Read("t.txt"), (Bytes{0xFF, 0xFE, 'h', 0x00, 0xE9, 0x00}));
    FileUtil::ConvertFileEncoding(P("t.txt"), P("out.txt"), TextEncoding::BigEndianUnicode);
    EXPECT_EQ(Read("out.txt"), (Bytes{0xFE, 0xFF, 0x00, 'h', 0x00, 0xE9}));
    FileUtil::ConvertFileEncoding(P("out.txt"), "", TextEncoding::Default);
    // Default writes UTF-8 without a mark, whereas UTF8 in the next test puts EF BB BF in front.
    EXPECT_EQ(ReadText("out.txt"), "h\xC3\xA9");
    int entries = 0;
    for (auto& e : fs::directory_iterator(root_)) { (void)e; ++entries; }
    // Just t.txt and out.txt; a leftover temporary would make it three.
    EXPECT_EQ(entries, 2);
}

TEST_F(FileUtilTest, ConvertKeepsCharactersOutsideTheBasicPlane) {
    const std::string text = "\xF0\x9F\x98\x80z";  // U+1F600 then z
    Write("e.txt", text);
    FileUtil::ConvertFileEncoding(P("e.txt"), "", TextEncoding::Unicode);
    // U+1F600 needs a surrogate pair. Taking off 0x10000 leaves 0xF600; its upper ten bits 0x3D
    // give D83D and its lower ten 0x200 give DE00, each stored low byte first.
    EXPECT_EQ(Read("e.txt"), (Bytes{0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE, 'z', 0x00}));
    FileUtil::ConvertFileEncoding(P("e.txt"), "", TextEncoding::UTF8);
    EXPECT_EQ(ReadText("e.txt"), "\xEF\xBB\xBF" + text);
}

TEST_F(FileUtilTest, WalksVisitFilesBeforeSubfoldersAndSurviveAFailingHandler) {
    Write("w/a.txt", "1");
    Write("w/b.png", "2");
    Write("w/sub/c.txt", "3");
    Write("w/sub/deeper/d.txt", "4");
    std::vector<std::string> seen;
    engine::LogCapture log;
    FileUtil::RecursionFileExecute(P("w"), std::string("txt"), [&](const std::string& path) {
        // Throws before the name is recorded, so c.txt is missing from seen, while d.txt one level
        // deeper must still be visited.
        if (path.ends_with("c.txt")) throw std::runtime_error("boom");
        seen.push_back(FileUtil::GetFileNameBySring(path));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a.txt", "d.txt"}));
    EXPECT_TRUE(log.Contains("RecursionFileExecute Error :" + P("w/sub/c.txt") + " Exception:"));

    auto all = FileUtil::GetAllFileNamesByPath(P("w"), std::vector<std::string>{"png"});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], P("w/b.png"));
    // Without a filter all four files are returned, those in subfolders included.
    EXPECT_EQ(FileUtil::GetAllFileNamesByPath(P("w"), std::nullopt).size(), 4u);
}

}  // namespace
