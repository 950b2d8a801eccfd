/*
 * Turns JSON trees into XML text and back, reads text files as UTF-8, and builds the byte image
 * for binary saves. On the way out, Put mirrors the tree as elements, with marker attributes where
 * plain text would lose the shape. On the way in, ReadText settles the encoding, pugixml parses,
 * ElementDepth bounds the nesting, and only then does Take rebuild the tree. Put and Take share
 * one convention of attributes and the "_entry" name, so a change to one needs the same change in
 * the other.
 */
#include "foundation/SerializeHelper.h"

#include <cctype>
#include <filesystem>
#include <sstream>

#include <pugixml.hpp>

#include "engine/app/AtomicFile.h"

namespace {

// Decides whether a key can serve directly as an element name. Bytes from 0x80 up pass, so a UTF-8
// key outside ASCII keeps its own element, while "1st" or "a b" is refused and Put wraps it.
bool ValidXmlName(std::string_view n) {
    if (n.empty()) return false;
    auto startOk = [](unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; };
    if (!startOk(static_cast<unsigned char>(n[0]))) return false;
    for (unsigned char c : n)
        if (!(startOk(c) || std::isdigit(c) || c == '-' || c == '.')) return false;
    // XML reserves names that begin with "xml" in any letter case, so "XmlData" is refused too.
    return !(n.size() >= 3 && (n[0] == 'x' || n[0] == 'X') && (n[1] == 'm' || n[1] == 'M') && (n[2] == 'l' || n[2] == 'L'));
}

// Writes one value into an element the caller has already made, recursing for members and items.
void Put(pugi::xml_node node, const refl::Json& j) {
    switch (j.type()) {
        // Without the marker a null would be an empty element, which Take reads as an empty
        // string.
        case refl::Json::value_t::null: node.append_attribute("nil") = "true"; break;
        case refl::Json::value_t::object:
            // An empty object has no child elements to reveal it, so it needs a marker; a filled
            // one does not.
            if (j.empty()) node.append_attribute("object") = "true";
            for (auto it = j.begin(); it != j.end(); ++it) {
                pugi::xml_node child;
                if (ValidXmlName(it.key()) && it.key() != "_entry") {
                    child = node.append_child(it.key().c_str());
                } else {
                    // A key that is itself "_entry" is wrapped as well, otherwise Take would look
                    // for its name in the attribute.
                    child = node.append_child("_entry");
                    child.append_attribute("key") = it.key().c_str();
                }
                Put(child, it.value());
            }
            break;
        case refl::Json::value_t::array:
            // Set even for an empty array; Take relies on this marker and ignores the names of the
            // items.
            node.append_attribute("array") = "true";
            for (const auto& e : j) Put(node.append_child("item"), e);
            break;
        case refl::Json::value_t::string: node.text() = j.get_ref<const std::string&>().c_str(); break;
        case refl::Json::value_t::boolean: node.text() = j.get<bool>() ? "true" : "false"; break;
        default: node.text() = j.dump().c_str(); break;
    }
}

// Deepest element nesting under `root` (root itself is 1), walked without
// recursion; stops once it passes `stopAbove`.
int ElementDepth(pugi::xml_node root, int stopAbove) {
    int depth = 1, deepest = 1;
    pugi::xml_node n = root;
    for (;;) {
        pugi::xml_node child = n.first_child();
        while (child && child.type() != pugi::node_element) child = child.next_sibling();
        if (child) {
            n = child;
            // Stops at the first level past the limit: with a limit of 256, reaching level 257
            // returns 257 without walking the rest.
            if (++depth > deepest && (deepest = depth) > stopAbove) return deepest;
            continue;
        }
        for (;;) {
            // Must come before the sibling step, or the walk would leave the subtree of root.
            if (n == root) return deepest;
            pugi::xml_node next = n.next_sibling();
            while (next && next.type() != pugi::node_element) next = next.next_sibling();
            if (next) {
                n = next;
                break;
            }
            n = n.parent();
            --depth;
        }
    }
}

// Inverse of Put, except that numbers and booleans come back as strings: 5 is written as text and
// read as "5", leaving conversion to whoever consumes the tree.
refl::Json Take(const pugi::xml_node& node) {
    if (node.attribute("nil").as_bool()) return nullptr;
    if (node.attribute("array").as_bool()) {
        refl::Json arr = refl::Json::array();
        for (auto child : node.children())
            if (child.type() == pugi::node_element) arr.push_back(Take(child));
        return arr;
    }
    bool hasElements = false;
    for (auto child : node.children())
        if (child.type() == pugi::node_element) { hasElements = true; break; }
    if (hasElements || node.attribute("object").as_bool()) {
        refl::Json obj = refl::Json::object();
        for (auto child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            std::string key = child.name();
            if (key == "_entry") key = child.attribute("key").as_string();
            // When a key repeats, the last element wins.
            obj[key] = Take(child);
        }
        return obj;
    }
    return std::string(node.child_value());
}

// Encodes one code point in one to four bytes; 0x20AC, for instance, becomes E2 82 AC. The caller
// must have replaced surrogates already.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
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

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    const std::size_t n = bytes.size() / 2;  // a trailing odd byte is dropped
    auto unit = [&](std::size_t i) -> uint32_t {
        const auto a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            const uint32_t lo = unit(i + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
                // extra increment skips the low half.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        // An unpaired surrogate has no valid UTF-8 form and becomes the replacement character; the
        // unit after it is still decoded on its own.
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        AppendUtf8(out, u);
    }
    return out;
}

}  // namespace

bool SerializeHelper::FileExists(const std::string& path) {
    std::error_code ec;
    // The error_code overload makes a failed lookup answer false instead of throwing; a directory
    // is false as well.
    return std::filesystem::is_regular_file(path, ec);
}

std::string SerializeHelper::ReadText(const std::string& path) {
    auto bytes = engine::AtomicFile::Read(path);
    if (!bytes) throw std::runtime_error("Could not find file '" + path + "'.");
    const std::string& b = *bytes;
    if (b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0) return b.substr(3);
    if (b.size() >= 2 && b[0] == '\xFF' && b[1] == '\xFE') return Utf16ToUtf8(std::string_view(b).substr(2), false);
    if (b.size() >= 2 && b[0] == '\xFE' && b[1] == '\xFF') return Utf16ToUtf8(std::string_view(b).substr(2), true);
    // Without a byte order mark the bytes are returned unchanged, with no check that they are
    // UTF-8.
    return b;
}

// The step name only prefixes the error message, telling which operation failed.
void SerializeHelper::WriteFile(const std::string& path, std::string_view bytes, const char* step) {
    std::string error;
    if (!engine::AtomicFile::Write(path, bytes, &error))
        throw std::runtime_error(std::string(step) + ": " + path + ": " + error);
}

std::string SerializeHelper::JsonToXml(const refl::Json& tree, std::string_view rootName) {
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    Put(doc.append_child(std::string(rootName).c_str()), tree);
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

std::optional<refl::Json> SerializeHelper::XmlFileToJson(const std::string& path) {
    return XmlTextToJson(ReadText(path), path);
}

std::optional<refl::Json> SerializeHelper::XmlTextToJson(std::string_view text, const std::string& path) {
    pugi::xml_document doc;
    // Default parsing: a DOCTYPE is skipped, never loaded; no external entity is read.
    const pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    // Tested before the general failure because pugixml reports a missing root as an error too,
    // and callers treat an empty document as no value rather than as malformed.
    if (r.status == pugi::status_no_document_element) return std::nullopt;
    if (!r) throw std::runtime_error("XML error in " + path + " at offset " + std::to_string(r.offset) + ": " + r.description());
    pugi::xml_node root = doc.document_element();
    if (!root) return std::nullopt;
    // Take() recurses once per level.
    if (ElementDepth(root, kMaxXmlDepth) > kMaxXmlDepth)
        throw std::runtime_error("XML error in " + path + ": elements nested deeper than " +
                                 std::to_string(kMaxXmlDepth) + " levels");
    return Take(root);
}

// Layout is a format line, a type name line, then the tree as CBOR. For the type name "value" the
// body starts at byte 13: 7 for the first line and 6 for the second.
std::string SerializeHelper::BinaryImage(std::string_view typeName, const refl::Json& tree) {
    std::string out = "GSBIN1\n";
    out += typeName;
    out += '\n';
    const std::vector<std::uint8_t> body = refl::Json::to_cbor(tree);
    out.append(reinterpret_cast<const char*>(body.data()), body.size());
    return out;
}
