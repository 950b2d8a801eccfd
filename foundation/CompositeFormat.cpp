/*
 * Expands a composite format text in one pass from left to right. Plain characters are copied;
 * each item is parsed completely, its value is turned into text with the item's specifier, and
 * that text is padded into the output. Every syntax error leaves through Fail, so no partial
 * result is returned.
 */
#include "foundation/CompositeFormat.h"

namespace {

// Index and width limits keep a hostile text from asking for huge padding.
constexpr long kMaxIndex = 1000000;
constexpr long kMaxWidth = 1000000;

[[noreturn]] void Fail(std::string_view format, std::size_t pos, const char* what) {
    throw FormatError(std::string("format error at position ") + std::to_string(pos) + ": " + what +
                      " in \"" + std::string(format) + "\"");
}

}  // namespace

std::string CompositeFormat::Format(std::string_view f, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(f.size() + 16);
    const std::size_t n = f.size();
    std::size_t i = 0;
    auto skipBlanks = [&] { while (i < n && f[i] == ' ') ++i; };
    while (i < n) {
        const char c = f[i];
        // The brace closing an item is consumed with the item and does not reach this test: in
        // "{0}}}" the first '}' closes the item and the other two write one '}'.
        if (c == '}') {
            if (i + 1 < n && f[i + 1] == '}') { out += '}'; i += 2; continue; }
            Fail(f, i, "unmatched '}'");
        }
        if (c != '{') { out += c; ++i; continue; }
        if (i + 1 < n && f[i + 1] == '{') { out += '{'; i += 2; continue; }

        // Kept so that errors within the item can name the position of its opening brace.
        const std::size_t start = i++;
        skipBlanks();
        if (i >= n || f[i] < '0' || f[i] > '9') Fail(f, start, "format item without an index");
        long index = 0;
        while (i < n && f[i] >= '0' && f[i] <= '9') {
            index = index * 10 + (f[i] - '0');
            // Checked after every digit, so a long row of digits stops before it can overflow.
            if (index > kMaxIndex) Fail(f, start, "index too large");
            ++i;
        }
        skipBlanks();
        long width = 0;
        bool left = false;
        if (i < n && f[i] == ',') {
            ++i;
            skipBlanks();
            // A minus sign means left-aligned; the width itself stays positive.
            if (i < n && f[i] == '-') { left = true; ++i; }
            if (i >= n || f[i] < '0' || f[i] > '9') Fail(f, start, "alignment without a number");
            while (i < n && f[i] >= '0' && f[i] <= '9') {
                width = width * 10 + (f[i] - '0');
                if (width > kMaxWidth) Fail(f, start, "alignment too large");
                ++i;
            }
            skipBlanks();
        }
        std::string spec;
        if (i < n && f[i] == ':') {
            ++i;
            // The first '}' ends the specifier, so a specifier cannot contain a brace.
            while (i < n && f[i] != '}') {
                if (f[i] == '{') Fail(f, i, "'{' inside a format specifier");
                spec += f[i++];
            }
        }
        if (i >= n || f[i] != '}') Fail(f, start, "format item not closed");
        ++i;
        // Tested after the syntax, so a malformed item is reported as malformed even when its
        // index is also too large.
        if (static_cast<std::size_t>(index) >= args.size())
            Fail(f, start, "index is past the last value");

        std::string text = args[static_cast<std::size_t>(index)].ToString(spec);
        std::size_t chars = 0;  // code points, not bytes
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: a two-byte "é" in
        // "{0,4}" gets 3 blanks.
        for (unsigned char b : text) chars += (b & 0xC0) != 0x80;
        // Comparing first keeps the unsigned subtraction from wrapping when the text is wider than
        // the field; such text is written uncut.
        const auto pad = static_cast<std::size_t>(width) > chars ? static_cast<std::size_t>(width) - chars : 0;
        if (!left) out.append(pad, ' ');
        out += text;
        if (left) out.append(pad, ' ');
    }
    return out;
}
