/*
 * Exercises saving and loading records as JSON, XML and marked binary files inside a temporary
 * directory. The fixture prepares one document with awkward content and captures the log, because
 * some failures are reported as log lines with a false or empty result and others as exceptions;
 * the tests fix which call does which. Round trips compare the loaded document with the original.
 * Further tests set the nesting limit of 256 levels for both text formats.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/app/Log.h"
#include "foundation/SerializeHelper.h"

namespace {

namespace fs = std::filesystem;

struct Part {
    std::string name;
    int size = 0;
    GS_RECORD(Part, "sertest.Part", name, size)
};

// Combines text, numbers, an optional, nested records, a map and an empty list, so that one round
// trip passes through each of these field kinds.
struct Doc {
    std::string title;
    double ratio = 0;
    bool on = false;
    std::optional<std::string> note;
    std::vector<Part> parts;
    std::map<std::string, std::string> tags;
    std::vector<int> empty;
    // This marker is what lets BinarySerilize accept the type; Plain below has the same kind of
    // record declaration but no marker and is refused.
    GS_BINARY_SERIALIZABLE
    GS_RECORD(Doc, "sertest.Doc", title, ratio, on, note, parts, tags, empty)
    bool operator==(const Doc& o) const {
        // The part counts are compared before an element is touched, and the check for an empty
        // list guards index 0, so two documents without parts can be equal.
        return title == o.title && ratio == o.ratio && on == o.on && note == o.note && parts.size() == o.parts.size() &&
               tags == o.tags && empty == o.empty && (parts.empty() || parts[0].name == o.parts[0].name);
    }
};

struct Plain {
    int x = 1;
    GS_RECORD(Plain, "sertest.Plain", x)
};

class Serialise : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        // The process id keeps test processes running at the same time out of each other's
        // directory. Removing it first clears files that an earlier run with the same id may have
        // left.
        dir = fs::path(testing::TempDir()) / ("gs-ser-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Angle brackets and the ampersand must be escaped in XML. The tag key "k 1" below has a
        // blank, which an XML element name cannot contain.
        doc.title = "<a & b>";
        doc.ratio = 0.25;
        doc.on = true;
        doc.parts = {{"wheel", 4}, {"名字", 1}};
        doc.tags = {{"k 1", "v"}, {"ok", "w"}};
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string P(const char* name) const { return (dir / name).string(); }
    static std::string Read(const std::string& p) {
        // Binary mode returns the bytes unchanged, so the comparisons see exactly what was
        // written.
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
    Doc doc;
    engine::LogCapture capture;
};

TEST_F(Serialise, JsonIsCompactAndFlatForMaps) {
    EXPECT_EQ(SerializeHelper::ToJson(std::map<std::string, std::string>{{"status", "1"}}), R"({"status":"1"})");
    EXPECT_EQ(SerializeHelper::ToJson(Plain{}), R"({"x":1})");
    EXPECT_EQ(SerializeHelper::FromJson<Plain>(R"({"x":5})").x, 5);
}

// The old file holds 5000 characters, more than the new text; if the save merely wrote over its
// beginning, a tail of z would remain and break the JSON.
TEST_F(Serialise, SaveJsonReturnsTheTextAndReplacesLongerFiles) {
    const std::string path = P("doc.json");
    { std::ofstream(path) << std::string(5000, 'z'); }
    const std::string text = SerializeHelper::SaveJson(doc, path);
    EXPECT_EQ(text, SerializeHelper::ToJson(doc));
    EXPECT_EQ(Read(path), text);
    EXPECT_EQ(SerializeHelper::LoadJson<Doc>(path), doc);
    for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "doc.json");  // no temporary left
}

// The mark at the start selects the decoding: EF BB BF means UTF-8, FF FE means UTF-16 with the
// low byte first. In the second file each ASCII character is therefore followed by a zero byte.
TEST_F(Serialise, LoadJsonHonoursByteOrderMarks) {
    const std::string p8 = P("bom8.json");
    { std::ofstream(p8, std::ios::binary) << "\xEF\xBB\xBF{\"x\":3}"; }
    EXPECT_EQ(SerializeHelper::LoadJson<Plain>(p8).x, 3);
    const std::string p16 = P("bom16.json");
    {
        // The enclosing block closes the stream, and so flushes it, before the file is loaded.
        std::ofstream out(p16, std::ios::binary);
        out << "\xFF\xFE";
        for (char c : std::string("{\"x\":4}")) out << c << '\0';
    }
    EXPECT_EQ(SerializeHelper::LoadJson<Plain>(p16).x, 4);
    EXPECT_THROW(SerializeHelper::LoadJson<Plain>(P("missing.json")), std::runtime_error);
}

TEST_F(Serialise, XmlRoundTripsAndReplacesLongerFiles) {
    const std::string path = P("doc.xml");
    { std::ofstream(path) << "<Doc>" << std::string(5000, 'z') << "</Doc>"; }
    ASSERT_TRUE(SerializeHelper::SerializeXML(path, doc));
    const std::string xml = Read(path);
    // The same check for leftovers as in the JSON test: no run of z from the longer old file may
    // survive.
    EXPECT_EQ(xml.find("zzz"), std::string::npos);
    EXPECT_NE(xml.find("<title>&lt;a &amp; b&gt;</title>"), std::string::npos) << xml;
    auto back = SerializeHelper::DeserializeXML<Doc>(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, doc);
}

TEST_F(Serialise, XmlEntitiesAndDoctypesAreNotProcessed) {
    const std::string path = P("evil.xml");
    {
        std::ofstream(path) << "<?xml version=\"1.0\"?><!DOCTYPE Plain [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                               "<Plain><x>&e;</x></Plain>";
    }
    // The entity is left unexpanded, so the number does not read.
    EXPECT_THROW(SerializeHelper::DeserializeXML<Plain>(path), refl::JsonReadError);
    // A file that cannot be opened, or one with mismatched tags, fails before a field is read and
    // raises a runtime_error, unlike the empty path tested further down, which gives a warning.
    EXPECT_THROW(SerializeHelper::DeserializeXML<Plain>(P("none.xml")), std::runtime_error);
    const std::string bad = P("bad.xml");
    { std::ofstream(bad) << "<Plain><x>1</Plain>"; }
    EXPECT_THROW(SerializeHelper::DeserializeXML<Plain>(bad), std::runtime_error);
}

// Puts depth elements inside one another: 2 gives "<a><a></a></a>".
std::string NestedXml(int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<a>";
    for (int i = 0; i < depth; ++i) xml += "</a>";
    return xml;
}

// The generic reader walks the tree recursively: past 256 levels it refuses
// (a 100,000-deep file once overflowed the stack); up to 256 it reads.
TEST_F(Serialise, XmlNestedDeeperThan256LevelsIsRefused) {
    const std::string deep = P("deep.xml");
    { std::ofstream(deep) << NestedXml(100000); }
    // A plain try block is used because the message is checked too, which EXPECT_THROW does not
    // do.
    try {
        SerializeHelper::XmlFileToJson(deep);
        ADD_FAILURE() << "no refusal";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("nested deeper than 256 levels"), std::string::npos) << e.what();
    }
    // The limit is tested from both sides: 257 levels are refused, while the next text has one
    // root around 255 levels, 256 in total, and reads.
    EXPECT_THROW(SerializeHelper::XmlTextToJson(NestedXml(257), "x.xml"), std::runtime_error);
    auto fine = SerializeHelper::XmlTextToJson("<r>" + NestedXml(255) + "<b/></r>", "x.xml");
    ASSERT_TRUE(fine);
    EXPECT_TRUE(fine->is_object());
}

// The limit is the same as for XML, but the calls report it differently: FromJson and ToJson
// throw, IsValidJson answers false and ToJObject falls back to an empty object.
TEST_F(Serialise, JsonNestedDeeperThan256LevelsIsRefused) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_THROW(SerializeHelper::FromJson<std::vector<int>>(deep), refl::JsonReadError);
    EXPECT_THROW(JsonHelper::ToJson(deep), refl::JsonReadError);
    EXPECT_FALSE(JsonHelper::IsValidJson(deep));
    // The array is wrapped in an object because ToJObject raises an error for a top-level array,
    // which would hide the effect of the depth.
    EXPECT_TRUE(JsonHelper::ToJObject("{\"a\":" + deep + "}").empty());
    EXPECT_TRUE(JsonHelper::ToJson(std::string(256, '[') + std::string(256, ']')).has_value());
}

TEST_F(Serialise, LoadSerilizedChoosesTheReaderByExactEnding) {
    const std::string xml = P("a.xml");
    ASSERT_TRUE(SerializeHelper::SerializeXML(xml, Plain{7}));
    EXPECT_EQ(SerializeHelper::LoadSerilized<Plain>(xml)->x, 7);
    const std::string upper = P("b.XML");
    SerializeHelper::SaveJson(Plain{8}, upper);  // JSON content: the upper-case ending reads JSON
    EXPECT_EQ(SerializeHelper::LoadSerilized<Plain>(upper)->x, 8);
    capture.Clear();
    // LoadJson throws for a missing file; this call turns the failure into an empty result and one
    // error line that names the path.
    EXPECT_FALSE(SerializeHelper::LoadSerilized<Plain>(P("gone.json")));
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
    EXPECT_EQ(lines[0].text, "序列化路径有误： " + P("gone.json") + "，请检查改路径");
}

TEST_F(Serialise, MissingPathOrObjectIsAWarning) {
    EXPECT_FALSE(SerializeHelper::DeserializeXML<Plain>(""));
    EXPECT_TRUE(capture.Contains("DeserializeBinary Without Valid Path."));
    EXPECT_FALSE(SerializeHelper::SerializeXML("", Plain{}));
    EXPECT_TRUE(capture.Contains("SerializeBinary Without Valid Path."));
    // The null object is noticed before the file is opened, so nothing is created at the path.
    EXPECT_FALSE(SerializeHelper::SerializeXML(P("n.xml"), std::shared_ptr<Plain>()));
    EXPECT_TRUE(capture.Contains("SerializeBinary obj is Null."));
    EXPECT_FALSE(fs::exists(P("n.xml")));
    for (auto& l : capture.Lines()) EXPECT_EQ(l.level, engine::LogLevel::Warning);
    // A declaration without a root element is treated as nothing to read: the result is empty with
    // a warning, whereas mismatched tags raise an exception.
    const std::string empty = P("empty.xml");
    { std::ofstream(empty) << "<?xml version=\"1.0\"?>"; }
    EXPECT_FALSE(SerializeHelper::DeserializeXML<Plain>(empty));
    EXPECT_TRUE(capture.Contains("DeserializeBinary Failed:" + empty));
}

TEST_F(Serialise, BinaryWritesMarkedRecordsOnly) {
    EXPECT_TRUE(SerializeHelper::BinarySerilize(P("doc.bin"), doc));
    // The file starts with a format mark and the full type name, each ended by a line feed; the
    // record's data comes after them.
    EXPECT_EQ(Read(P("doc.bin")).rfind("GSBIN1\nsertest.Doc\n", 0), 0u);
    EXPECT_TRUE(capture.Lines().empty());

    EXPECT_FALSE(SerializeHelper::BinarySerilize(P("plain.bin"), Plain{}));
    // The type is checked before the file is opened, so a refusal leaves no empty file behind.
    EXPECT_FALSE(fs::exists(P("plain.bin")));
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
    EXPECT_EQ(lines[0].text.rfind("此类无法转换成二进制 sertest.Plain,", 0), 0u) << lines[0].text;

    capture.Clear();
    { std::ofstream(P("file")) << "x"; }
    // The parent in this path is a regular file, so nothing can be created beneath it, which
    // forces a write failure for a type that is otherwise accepted.
    EXPECT_FALSE(SerializeHelper::BinarySerilize(P("file") + "/under-a-file.bin", doc));  // caught, never raised
    EXPECT_EQ(capture.Count("此类无法转换成二进制 sertest.Doc,"), 1u);
    // The cast gives the null a type, so the call knows which record it is about; it returns false
    // without dereferencing the pointer.
    EXPECT_FALSE(SerializeHelper::BinarySerilize(P("null.bin"), static_cast<const Doc*>(nullptr)));
}

}  // namespace
