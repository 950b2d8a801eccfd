// The patcher's file formats: version files as XML in their element layout,
// the packaged MD5 list, the version text and safe names.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "content/BinarySerializeOpt.h"
#include "content/DownLoadItem.h"
#include "content/FileTool.h"
#include "content/HotPatchManager.h"
#include "content/MD5Manager.h"
#include "engine/app/Log.h"
#include "tests/content/patcher/PatcherFixture.h"

namespace {

// Two versions, one with a patch of two files and one without patches. The description holds
// markup characters and non-ASCII text, so a round trip shows that escaping works, and both sizes
// are exact in binary, so they print without rounding noise.
ServerInfo Sample() {
    ServerInfo info;
    VersionInfo v;
    v.Version = "1.1";
    Pathces p;
    p.Version = "3";
    p.Des = "修复 <地图> & 车辆";
    p.Files.push_back(Patch{"a.ab", "http://h/a.ab", "Android,IOS", "0123456789abcdef0123456789abcdef", 12.5f});
    p.Files.push_back(Patch{"b.ab", "http://h/b.ab", "Windows", "fedcba9876543210fedcba9876543210", 2.0f});
    v.Pathces.push_back(p);
    info.GameVersion.push_back(v);
    VersionInfo empty;
    empty.Version = "1.2";
    info.GameVersion.push_back(empty);
    return info;
}

}  // namespace

TEST(PatcherXml, WritesTheElementLayoutAndReadsItBack) {
    ServerInfo info = Sample();
    std::string xml = BinarySerializeOpt::ServerInfoToXml(info);

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "ServerInfo");
    EXPECT_FALSE(root.first_attribute());
    // GameVersion items stand directly under the root; other lists are wrapped.
    std::vector<std::string> first;
    // The first child of the root is the first GameVersion item, so its children are the fields of
    // one version, in the order they are written.
    for (pugi::xml_node c : root.first_child().children()) first.push_back(c.name());
    EXPECT_EQ(first, (std::vector<std::string>{"Version", "Pathces"}));
    // The same name stands twice because the outer element wraps the list and the inner one is its
    // item.
    pugi::xml_node patch = root.child("GameVersion").child("Pathces").child("Pathces");
    std::vector<std::string> patchFields;
    for (pugi::xml_node c : patch.children()) patchFields.push_back(c.name());
    EXPECT_EQ(patchFields, (std::vector<std::string>{"Version", "Des", "Files"}));
    pugi::xml_node file = patch.child("Files").child("Patch");
    std::vector<std::string> fileFields;
    for (pugi::xml_node c : file.children()) fileFields.push_back(c.name());
    EXPECT_EQ(fileFields, (std::vector<std::string>{"Name", "Url", "Platform", "Md5", "Size"}));
    EXPECT_STREQ(file.child("Size").text().get(), "12.5");

    ServerInfo back = BinarySerializeOpt::ServerInfoFromXml(xml);
    ASSERT_EQ(back.GameVersion.size(), 2u);
    EXPECT_EQ(back.GameVersion[0].Pathces[0].Des, "修复 <地图> & 车辆");
    EXPECT_EQ(back.GameVersion[0].Pathces[0].Files[1].Platform, "Windows");
    EXPECT_FLOAT_EQ(back.GameVersion[0].Pathces[0].Files[0].Size, 12.5f);
    EXPECT_TRUE(back.GameVersion[1].Pathces.empty());
    // Writing the read-back data again must give the same text, which covers the fields not
    // compared one by one above.
    EXPECT_EQ(BinarySerializeOpt::ServerInfoToXml(back), xml);
}

TEST_F(PatcherTest, DocumentsThatAreNotVersionFilesReadAsNull) {
    // In turn: a wrong root, an unknown element, a size that isn't a number, a document that
    // breaks off, and a document type with an external entity. Each has to be refused whole, not
    // read in part.
    const char* bad[] = {
        "<Other/>",
        "<ServerInfo><GameVersion><Version>1</Version><Bogus/></GameVersion></ServerInfo>",
        "<ServerInfo><GameVersion><Pathces><Pathces><Files><Patch><Size>big</Size></Patch></Files></Pathces>"
        "</Pathces></GameVersion></ServerInfo>",
        "<ServerInfo><GameVersion>",
        "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><ServerInfo>&e;</ServerInfo>",
    };
    for (const char* text : bad) {
        engine::LogCapture log;
        Write(Persistent("x.xml"), text);
        EXPECT_EQ(BinarySerializeOpt::XmlDeserialize<ServerInfo>(Persistent("x.xml")), nullptr) << text;
        EXPECT_TRUE(log.Contains("此xml无法转成二进制: " + Persistent("x.xml") + ",")) << text;
    }
    engine::LogCapture log;
    // A missing file ends like an unreadable one, with null and the same message, so callers have
    // one failure to handle.
    EXPECT_EQ(BinarySerializeOpt::XmlDeserialize<ServerInfo>(Persistent("missing.xml")), nullptr);
    EXPECT_TRUE(log.Contains("此xml无法转成二进制: "));
}

TEST(PatcherMd5List, RoundTripsAndRefusesDamagedBytes) {
    ABMD5 list;
    list.ABMD5List.push_back({"a.ab", "00112233445566778899aabbccddeeff", 3.25f});
    list.ABMD5List.push_back({"sub/b.ab", "ffeeddccbbaa99887766554433221100", 0.5f});
    std::string bytes = BinarySerializeOpt::ABMD5ToBytes(list);
    ABMD5 back = BinarySerializeOpt::ABMD5FromBytes(bytes);
    ASSERT_EQ(back.ABMD5List.size(), 2u);
    EXPECT_EQ(back.ABMD5List[1].Name, "sub/b.ab");
    EXPECT_FLOAT_EQ(back.ABMD5List[0].Size, 3.25f);

    // Cuts at the very start, at two points early in the data and just before the last byte, so a
    // loss of even one byte has to be noticed.
    for (std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{12}, bytes.size() - 1})
        EXPECT_THROW(BinarySerializeOpt::ABMD5FromBytes(bytes.substr(0, cut)), std::runtime_error) << cut;
    // Keeps the first 8 bytes and puts four others after them, with nothing behind. The refusal
    // must be a std::runtime_error; std::bad_alloc or std::length_error from an oversized
    // allocation would fail the check, as neither derives from it.
    std::string huge = bytes.substr(0, 8) + std::string("\xff\xff\xff\x7f", 4);
    EXPECT_THROW(BinarySerializeOpt::ABMD5FromBytes(huge), std::runtime_error);
    EXPECT_THROW(BinarySerializeOpt::ABMD5FromBytes(bytes + "x"), std::runtime_error);
}

TEST_F(PatcherTest, MissingOrDamagedPackagedListLeavesNothingToUnpack) {
    {
        // The capture has to exist before the manager, because the constructor already reads the
        // packaged list and logs the failure. The inner scope ends both before the damaged file is
        // written.
        engine::LogCapture log;
        HotPatchManager hot;
        EXPECT_TRUE(log.Contains("未读取到本地MD5"));
        EXPECT_TRUE(hot.m_PackedMd5.empty());
        EXPECT_FALSE(hot.ComputeUnPackFile());
    }
    // The \x01 escape ends before the g, which is not a hex digit, so the text goes on with
    // "garbage" as written.
    Write(Packaged("MD5/Android/ABMD5.bytes"), "GSABMD5\x01garbage");
    engine::LogCapture log;
    HotPatchManager hot;
    EXPECT_TRUE(log.Contains(" TextAsset exception: "));
    EXPECT_TRUE(hot.m_PackedMd5.empty());
}

// Content of the packaged Version.txt with the version and package name expected from it; both are
// empty when the text can't be used.
struct VersionCase {
    const char* text;
    const char* version;
    const char* pack;
};

class VersionText : public PatcherTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(VersionText, ReadsVersionAndPackageName) {
    Write(Packaged("Version.txt"), GetParam().text);
    HotPatchManager hot;
    hot.ReadVersion();
    EXPECT_EQ(hot.CurVersion(), GetParam().version);
    EXPECT_EQ(hot.CurPackName(), GetParam().pack);
}

// The second case shows that only the first line counts and that fields after the package name are
// ignored, giving "2.0" and "p". The third has a version but no package part and yields neither,
// so the result is both values or none. The fourth lacks the bar after Ver.
INSTANTIATE_TEST_SUITE_P(Lines, VersionText,
                         testing::Values(VersionCase{"Ver|1.0.2;Pkg|com.example.app", "1.0.2", "com.example.app"},
                                         VersionCase{"Ver|2.0;Pkg|p;x|y\nVer|9;Pkg|q", "2.0", "p"},
                                         VersionCase{"Ver|1.0\r\n", "", ""},
                                         VersionCase{"Ver1.0;Pkg|p", "", ""}));

TEST(PatcherNames, DownloadItemNamesComeFromTheUrlAndStayInTheirFolder) {
    DownLoadItem item("http://h/x/a.ab", "/d");
    EXPECT_EQ(item.FileName(), "a.ab");
    EXPECT_EQ(item.FileNameWithoutExt(), "a");
    EXPECT_EQ(item.FileExt(), ".ab");
    EXPECT_EQ(item.SaveFilePath(), "/d/a.ab");
    // The query and fragment are cut off first, so "a.ab?v=2#f" is saved as a.ab.
    EXPECT_EQ(DownLoadItem("http://h/x/a.ab?v=2#f", "/d").SaveFilePath(), "/d/a.ab");
    // %2F and %5C stand for a slash and a backslash, so an encoded separator is refused as well.
    // An empty save path is the sign that the URL gives no usable name.
    for (const char* url : {"http://h/x/..%2F..%2Fevil", "http://h/x/..", "http://h/", "http://h/x/a%5Cb"})
        EXPECT_EQ(DownLoadItem(url, "/d").SaveFilePath(), "") << url;

    // The second argument allows subfolders. It doesn't loosen the other rules: the names below
    // are refused even with it set, and without it "sub/b.ab" is refused too.
    EXPECT_TRUE(FileTool::IsSafeName("sub/b.ab", true));
    for (const char* name : {"", "/abs", "a/../b", "..", "a//b", "a\\b", "./a", "C:x"})
        EXPECT_FALSE(FileTool::IsSafeName(name, true)) << name;
    EXPECT_FALSE(FileTool::IsSafeName("sub/b.ab", false));
}

TEST_F(PatcherTest, Md5SideFiles) {
    Write(Persistent("f.bin"), "abc");
    MD5Manager& md5 = MD5Manager::Instance();
    EXPECT_EQ(md5.BuildFileMd5(Persistent("f.bin")), "900150983cd24fb0d6963f7d28e17f72");
    // GetMd5 returns what was saved here, so the order matters. For a file with nothing saved it
    // gives an empty text, while BuildFileMd5 gives no value when the file can't be read.
    md5.SaveMd5(Persistent("f.bin"));
    EXPECT_EQ(md5.GetMd5(Persistent("f.bin")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5.GetMd5(Persistent("none")), "");
    engine::LogCapture log;
    EXPECT_EQ(md5.BuildFileMd5(Persistent("none")), std::nullopt);
    // The length is passed because the data starts with a zero byte. The three bytes give "00",
    // "ff" and "10", with leading zeros kept.
    EXPECT_EQ(MD5Manager::FormatMD5(std::string("\x00\xff\x10", 3)), "00ff10");
}
