/*
 * Converts two content records to and from bytes: the server's patch lists as XML, and the
 * packaged MD5 list in a small binary layout. For each there is an in-memory pair of conversions,
 * whose readers throw on bad input, and a pair of wrappers that do the file or resource access,
 * log a failure and return false or null. The readers are strict, so a writer and its reader must
 * change together. A new XML element also has to be added to the names given to CheckChildren, or
 * files containing it are refused.
 */
#include "content/BinarySerializeOpt.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <sstream>
#include <stdexcept>

#include <pugixml.hpp>

#include "content/FileTool.h"
#include "engine/app/AtomicFile.h"
#include "engine/app/Log.h"
#include "engine/core/Resources.h"

namespace {

// to_chars gives the shortest text that reads back as the same float, so 0.1f becomes 0.1, and it
// ignores the locale, so the decimal separator is always a point.
std::string FloatText(float value) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : "0";
}

// Accepts surrounding whitespace and one leading plus sign, which from_chars itself would refuse.
// The rest must be a number to its last character: " +1.5 " gives 1.5, while "1.5 KB" and blank
// text throw.
float ParseFloat(const char* text) {
    std::string_view s(text);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    float value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        throw std::runtime_error("Size is not a number: " + std::string(text));
    return value;
}

// The value is stored as text and pugixml escapes it on saving, so an ampersand in a Url needs no
// handling by callers.
void Text(pugi::xml_node parent, const char* name, const std::string& value) {
    parent.append_child(name).text().set(value.c_str());
}

void WritePatch(pugi::xml_node node, const Patch& p) {
    Text(node, "Name", p.Name);
    Text(node, "Url", p.Url);
    Text(node, "Platform", p.Platform);
    Text(node, "Md5", p.Md5);
    Text(node, "Size", FloatText(p.Size));
}

// Children must be elements of the expected names; unknown ones are a mismatch.
void CheckChildren(pugi::xml_node node, std::initializer_list<const char*> allowed) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            // Whitespace between elements is mere indentation and passes; other text directly
            // inside a container is an error.
            std::string t = c.value();
            if (t.find_first_not_of(" \t\r\n") != std::string::npos)
                throw std::runtime_error(std::string("unexpected text in <") + node.name() + ">");
            continue;
        }
        // Other node kinds, such as comments, carry no data and are skipped.
        if (c.type() != pugi::node_element) continue;
        bool ok = false;
        for (const char* a : allowed) ok = ok || std::strcmp(c.name(), a) == 0;
        if (!ok) throw std::runtime_error(std::string("unexpected <") + c.name() + "> in <" + node.name() + ">");
    }
}

// A missing child is a null node in pugixml, and its text yields the default, so an absent element
// and an empty one both read as an empty string.
std::string ChildText(pugi::xml_node node, const char* name) { return node.child(name).text().as_string(""); }

Patch ReadPatch(pugi::xml_node node) {
    CheckChildren(node, {"Name", "Url", "Platform", "Md5", "Size"});
    Patch p;
    p.Name = ChildText(node, "Name");
    p.Url = ChildText(node, "Url");
    p.Platform = ChildText(node, "Platform");
    p.Md5 = ChildText(node, "Md5");
    // An absent Size keeps the default of Patch, but a Size element that is present and blank
    // throws in ParseFloat.
    if (pugi::xml_node size = node.child("Size")) p.Size = ParseFloat(size.text().as_string(""));
    return p;
}

Pathces ReadPathces(pugi::xml_node node) {
    CheckChildren(node, {"Version", "Des", "Files"});
    Pathces p;
    p.Version = ChildText(node, "Version");
    p.Des = ChildText(node, "Des");
    // Without a Files element the patch list is simply empty.
    if (pugi::xml_node files = node.child("Files")) {
        CheckChildren(files, {"Patch"});
        for (pugi::xml_node f : files.children("Patch")) p.Files.push_back(ReadPatch(f));
    }
    return p;
}

// Little-endian fixed-width fields.
void PutU32(std::string& out, std::uint32_t v) {
    // Lowest byte first whatever the host's own order: 258 is written as the bytes 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
// The length in bytes comes first and no terminator follows, so a two-character ASCII name takes 6
// bytes.
void PutText(std::string& out, const std::string& s) {
    PutU32(out, static_cast<std::uint32_t>(s.size()));
    out += s;
}

// A cursor over bytes it does not own; the buffer must outlive the reader. Each read calls Need
// before moving pos_, which keeps pos_ from passing the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : b_(bytes) {}
    std::uint32_t U32() {
        Need(4);
        std::uint32_t v = 0;
        // The step through unsigned char is needed where char is signed: a byte of 0xff would
        // otherwise widen to 0xffffffff and overwrite the higher bytes.
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return v;
    }
    std::string Text() {
        std::uint32_t n = U32();
        // The length comes from the input. Without this check substr would quietly return a
        // shorter string when the data ends early.
        Need(n);
        std::string s(b_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    // Returns a view into the caller's buffer, not a copy.
    std::string_view Raw(std::size_t n) {
        Need(n);
        std::string_view s = b_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    std::size_t Left() const { return b_.size() - pos_; }

private:
    void Need(std::size_t n) const {
        // Compares with what is left instead of adding n to pos_, since that sum could wrap for a
        // large n. The subtraction cannot go below zero because pos_ never exceeds the size.
        if (n > b_.size() - pos_) throw std::runtime_error("truncated MD5 list");
    }
    std::string_view b_;
    std::size_t pos_ = 0;
};

// Seven letters and digits followed by a byte of value 1, with the length of 8 given explicitly.
constexpr std::string_view kMagic("GSABMD5\x01", 8);

}  // namespace

std::string BinarySerializeOpt::ServerInfoToXml(const ServerInfo& obj) {
    pugi::xml_document doc;
    // Added by hand so that the saved text names its encoding.
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = doc.append_child("ServerInfo");
    for (const VersionInfo& v : obj.GameVersion) {
        // GameVersion elements repeat directly under the root, with no list element around them.
        pugi::xml_node gv = root.append_child("GameVersion");
        Text(gv, "Version", v.Version);
        // The list element and each entry inside it are both named Pathces, so the nesting is
        // GameVersion, Pathces, Pathces, Files, Patch. ServerInfoFromXml expects the same doubled
        // level.
        pugi::xml_node list = gv.append_child("Pathces");
        for (const Pathces& p : v.Pathces) {
            pugi::xml_node pn = list.append_child("Pathces");
            Text(pn, "Version", p.Version);
            Text(pn, "Des", p.Des);
            pugi::xml_node files = pn.append_child("Files");
            for (const Patch& f : p.Files) WritePatch(files.append_child("Patch"), f);
        }
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

// Throws on malformed XML, a different root or an unexpected element; nothing partial is returned.
// Each level is checked before its children are read.
ServerInfo BinarySerializeOpt::ServerInfoFromXml(std::string_view xml) {
    pugi::xml_document doc;
    // No DOCTYPE, no entities beyond the five predefined ones.
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) throw std::runtime_error(std::string("XML: ") + parsed.description());
    pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "ServerInfo") != 0)
        throw std::runtime_error(std::string("root is <") + root.name() + ">, not <ServerInfo>");
    CheckChildren(root, {"GameVersion"});
    ServerInfo info;
    for (pugi::xml_node gv : root.children("GameVersion")) {
        CheckChildren(gv, {"Version", "Pathces"});
        VersionInfo v;
        v.Version = ChildText(gv, "Version");
        if (pugi::xml_node list = gv.child("Pathces")) {
            CheckChildren(list, {"Pathces"});
            for (pugi::xml_node p : list.children("Pathces")) v.Pathces.push_back(ReadPathces(p));
        }
        info.GameVersion.push_back(std::move(v));
    }
    return info;
}

// Returns false after logging when the write fails; the record itself is not changed.
bool BinarySerializeOpt::Xmlserialize(const std::string& path, const ServerInfo& obj) {
    std::string error;
    if (!engine::AtomicFile::Write(path, ServerInfoToXml(obj), &error)) {
        engine::Log::Error("此类无法转换成xml ServerInfo," + error);
        return false;
    }
    return true;
}

template <>
std::shared_ptr<ServerInfo> BinarySerializeOpt::XmlDeserialize<ServerInfo>(const std::string& path) {
    try {
        std::optional<std::string> text = engine::AtomicFile::Read(path);
        // Thrown only to reach the handler below, so an unreadable file and a malformed one are
        // both logged with the path and both return null.
        if (!text) throw std::runtime_error("cannot open the file");
        return std::make_shared<ServerInfo>(ServerInfoFromXml(*text));
    } catch (const std::exception& e) {
        engine::Log::Error("此xml无法转成二进制: " + path + "," + e.what());
        return nullptr;
    }
}

// Layout: the 8 magic bytes, the entry count, then Name, Md5 and Size for each entry. An empty
// list takes 12 bytes, and an entry with a one-byte name and a 32-digit MD5 takes 4 + 1 + 4 + 32 +
// 4 = 45.
std::string BinarySerializeOpt::ABMD5ToBytes(const ABMD5& obj) {
    std::string out(kMagic);
    PutU32(out, static_cast<std::uint32_t>(obj.ABMD5List.size()));
    for (const ABMD5Base& e : obj.ABMD5List) {
        PutText(out, e.Name);
        PutText(out, e.Md5);
        std::uint32_t bits = 0;
        static_assert(sizeof(float) == 4);
        // Copies the float's bit pattern, so Size comes back exactly, and passing it through
        // PutU32 fixes its byte order too.
        std::memcpy(&bits, &e.Size, 4);
        PutU32(out, bits);
    }
    return out;
}

ABMD5 BinarySerializeOpt::ABMD5FromBytes(std::string_view bytes) {
    Reader r(bytes);
    // Input shorter than the magic already throws inside Raw, as a truncated list.
    if (r.Raw(kMagic.size()) != kMagic) throw std::runtime_error("not an MD5 list");
    std::uint32_t count = r.U32();
    // Two empty texts take 4 bytes each and Size another 4, hence 12. With 120 bytes left a count
    // above 10 throws here, before reserve could be asked for a huge amount of memory.
    if (count > r.Left() / 12) throw std::runtime_error("truncated MD5 list");  // 12: smallest entry
    ABMD5 list;
    list.ABMD5List.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        ABMD5Base e;
        // The reads must follow the order ABMD5ToBytes writes, as the format holds no field names
        // or tags.
        e.Name = r.Text();
        e.Md5 = r.Text();
        std::uint32_t bits = r.U32();
        std::memcpy(&e.Size, &bits, 4);
        list.ABMD5List.push_back(std::move(e));
    }
    // The entries must use up the input exactly, so leftover bytes count as a damaged list.
    if (r.Left() != 0) throw std::runtime_error("trailing bytes after the MD5 list");
    return list;
}

bool BinarySerializeOpt::BinarySerilize(const std::string& path, const ABMD5& obj) {
    std::string error;
    if (!engine::AtomicFile::Write(path, ABMD5ToBytes(obj), &error)) {
        engine::Log::Error("此类无法转换成二进制 ABMD5," + error);
        return false;
    }
    return true;
}

template <>
std::shared_ptr<ABMD5> BinarySerializeOpt::BinaryDeserilize<ABMD5>(const std::string& resourcePath) {
    // The binary list travels in a std::string, which can hold zero bytes. The path is given to
    // Resources, unlike the one BinarySerilize writes to through AtomicFile.
    std::optional<std::string> bytes = engine::Resources::LoadText(resourcePath);
    if (!bytes) {
        engine::Log::Error("TextAsset is Null: ");
        return nullptr;
    }
    try {
        // Parsing errors stop at the handler below, so callers get null both for a missing
        // resource and for a damaged one and have to test for it.
        return std::make_shared<ABMD5>(ABMD5FromBytes(*bytes));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string(" TextAsset exception: ") + e.what());
        return nullptr;
    }
}
