/*
 * Parses INI text into sections of keys, answers typed reads with defaults, and merges changes
 * back into the text with its comment lines kept. Opening or Refresh fills _sections from
 * IniString_; a write updates _sections for reading and _modified for saving, and sets
 * _cacheModified. PerformFlush then replays the old text line by line against both maps and stores
 * the result in IniString_ and, when there is a FileName_, in the file. Public methods lock _lock
 * and call each other while holding it, so it has to be a recursive mutex.
 */
#include "foundation/INIUtil.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "engine/app/Application.h"
#include "foundation/ConvertUtil.h"
#include "foundation/FormatError.h"
#include "foundation/NumberFormat.h"
#include "foundation/SerializeHelper.h"

namespace qorvi::Util {

namespace {

// Returns a view into the same characters, valid as long as the source text. The unsigned char
// cast matters because isspace is undefined for negative values, which UTF-8 bytes can be.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Accepts LF, CR and CRLF endings, and a final line break adds no empty line: "a\r\nb\n" gives "a"
// and "b". The views point into text, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Expects a trimmed line. "[]" is too short to be a header, and a header followed by other text on
// its line is not recognised.
bool IsHeader(std::string_view line) { return line.size() >= 3 && line.front() == '[' && line.back() == ']'; }

// Key/value line: the key trimmed (never empty for a trimmed line), the value trimmed.
bool SplitKeyValue(std::string_view line, std::string& key, std::string& value) {
    // Headers are ruled out first, so "[a=b]" is a section and not a key.
    if (IsHeader(line)) return false;
    // The first '=' separates, so "x=y=z" has the key "x" and the value "y=z". Comment marks get
    // no special treatment: ";a=b" is a pair with the key ";a".
    const auto eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    key = std::string(Trim(line.substr(0, eq)));
    if (key.empty()) return false;
    value = std::string(Trim(line.substr(eq + 1)));
    return true;
}

// The invariant permissive number form: blanks, a leading or trailing sign,
// parentheses, group separators, a decimal point, an exponent and the
// currency sign. Gives sign, integer digits, fraction digits and exponent.
struct Number {
    bool negative = false;
    std::string intDigits, fracDigits;
    long exponent = 0;
};

// Peels currency signs, parentheses and signs off both ends, then reads digits from the left. n
// must be fresh, because digits are appended to it.
bool ParseNumber(std::string_view s, Number& n) {
    s = Trim(s);
    const std::string_view currency = "\xC2\xA4";
    bool signSeen = false, paren = false;
    auto eatCurrency = [&] {
        s = Trim(s);
        if (s.substr(0, currency.size()) == currency) s.remove_prefix(currency.size());
        if (s.size() >= currency.size() && s.substr(s.size() - currency.size()) == currency) s.remove_suffix(currency.size());
        s = Trim(s);
    };
    eatCurrency();
    // Parentheses mean a negative number: "(5)" is -5. Combined with an explicit sign, as in
    // "(-5)", the text is refused further down.
    if (!s.empty() && s.front() == '(' && s.back() == ')') {
        paren = true;
        n.negative = true;
        s = s.substr(1, s.size() - 2);
        eatCurrency();
    }
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        signSeen = true;
        n.negative = s.front() == '-';
        s.remove_prefix(1);
        eatCurrency();
    }
    if (!s.empty() && (s.back() == '+' || s.back() == '-')) {
        if (signSeen) return false;
        signSeen = true;
        n.negative = s.back() == '-';
        s.remove_suffix(1);
        eatCurrency();
    }
    if (paren && signSeen) return false;
    std::size_t i = 0;
    bool digits = false;
    // Commas are skipped once a digit has been seen, with no check on group width: "1,234" gives
    // 1234, while ",5" fails.
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || (s[i] == ',' && digits))) {
        if (s[i] != ',') { n.intDigits += s[i]; digits = true; }
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { n.fracDigits += s[i++]; digits = true; }
    }
    // One digit on either side of the point is enough, so ".5" and "5." both pass.
    if (!digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNeg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNeg = s[i++] == '-';
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        long e = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            // Digits are still consumed but no longer added once e reaches 100000, which caps it
            // at 999999 and prevents overflow of the long.
            if (e < 100000) e = e * 10 + (s[i] - '0');
            ++i;
        }
        n.exponent = expNeg ? -e : e;
    }
    // Anything left over, as in "12px", makes the whole text invalid.
    return i == s.size();
}

template <class I>
bool ParseInteger(std::string_view s, I& out) {
    Number n;
    if (!ParseNumber(s, n)) return false;
    std::string ip = n.intDigits, fp = n.fracDigits;
    // A positive exponent moves digits from the fraction to the integer part: "1.5e1" has "1" and
    // "5" and becomes "15" with nothing left over.
    if (n.exponent > 0) {
        const auto e = static_cast<std::size_t>(n.exponent);
        if (fp.size() < e) fp.append(e - fp.size(), '0');
        ip += fp.substr(0, e);
        fp = fp.substr(e);
    } else if (n.exponent < 0) {
        // A negative exponent moves them the other way: "1200e-2" becomes "12" with the fraction
        // "00", which is accepted because it is all zeros.
        const auto e = static_cast<std::size_t>(-n.exponent);
        if (ip.size() < e) ip.insert(0, std::string(e - ip.size(), '0'));
        fp = ip.substr(ip.size() - e) + fp;
        ip = ip.substr(0, ip.size() - e);
    }
    for (char c : fp)
        if (c != '0') return false;  // a fraction an integer cannot hold
    // Leading zeros go first, so that the length test counts significant digits; the largest
    // 64-bit unsigned value has 20 of them.
    std::size_t z = 0;
    while (z < ip.size() && ip[z] == '0') ++z;
    ip = ip.substr(z);
    if (ip.size() > 20) return false;
    unsigned long long mag = 0;
    for (char c : ip) {
        const unsigned d = static_cast<unsigned>(c - '0');
        // Rearranged from mag * 10 + d > max so that the test itself cannot overflow.
        if (mag > (std::numeric_limits<unsigned long long>::max() - d) / 10) return false;
        mag = mag * 10 + d;
    }
    const auto max = static_cast<unsigned long long>(std::numeric_limits<I>::max());
    if (n.negative) {
        if (mag > max + 1) return false;
        // The negative range reaches one further than the positive: for int32_t a magnitude of
        // 2147483648 is taken as min() directly, since that magnitude does not fit the type before
        // negation.
        out = mag == max + 1 ? std::numeric_limits<I>::min() : static_cast<I>(-static_cast<I>(mag));
    } else {
        if (mag > max) return false;
        out = static_cast<I>(mag);
    }
    return true;
}

bool ParseDouble(std::string_view s, double& out) {
    Number n;
    if (!ParseNumber(s, n)) return false;
    // Rebuilds a plain text for strtod, which would not accept separators or parentheses:
    // "(1,234.5)" becomes "-1234.5e0".
    std::string text = (n.negative ? "-" : "") + (n.intDigits.empty() ? "0" : n.intDigits) + "." + n.fracDigits +
                       "e" + std::to_string(n.exponent);
    errno = 0;
    const double d = std::strtod(text.c_str(), nullptr);
    // Overflow to infinity is a failure, while a value too small to represent is accepted as
    // strtod returns it.
    if (errno == ERANGE && std::isinf(d)) return false;
    out = d;
    return true;
}

// Plain integer: blanks and a leading sign.
bool ParsePlainInt(std::string_view s, int32_t& out) {
    s = Trim(s);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) { negative = s[0] == '-'; s.remove_prefix(1); }
    if (s.empty()) return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Stops long inputs before the int64_t can overflow, yet lets 2147483648 pass because it
        // is valid with a minus sign. The range test after the loop refuses the positive case.
        if (v > (int64_t{1} << 31)) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Used for writing a DateTime and for the default text when reading one. It has no field for
// fractions of a second, so these are not saved.
constexpr const char* kDateFormat = "MM/dd/yyyy HH:mm:ss";

}  // namespace

int32_t INIUtil::Error() const { std::lock_guard g(_lock); return Error_; }

std::optional<std::string> INIUtil::FileName() const { std::lock_guard g(_lock); return FileName_; }
void INIUtil::SetFileName(std::optional<std::string> fileName) { std::lock_guard g(_lock); FileName_ = std::move(fileName); }
std::optional<std::string> INIUtil::IniString() const { std::lock_guard g(_lock); return IniString_; }
// Replaces the text without parsing it; call Refresh to make reads see the new content.
void INIUtil::SetIniString(std::optional<std::string> iniString) { std::lock_guard g(_lock); IniString_ = std::move(iniString); }

void INIUtil::Open(const std::string& path) {
    std::lock_guard g(_lock);
    FileName_ = path;
    if (SerializeHelper::FileExists(path)) {
        IniString_ = SerializeHelper::ReadText(path);
    } else {
        // An absent file is created empty at once, before any value is written.
        SerializeHelper::WriteFile(path, "", "INIUtil.Open");
        IniString_ = "";
    }
    _autoFlush = false;
    Refresh();
}

void INIUtil::Open(const TextResource* resource) {
    std::lock_guard g(_lock);
    // A null resource sets Error_ to 1 and leaves an empty document without a file, so a later
    // flush stays in memory.
    if (!resource) {
        Error_ = 1;
        FileName_.reset();
        IniString_ = "";
    } else {
        // The folder and the name joined without a separator, as the files have always been named.
        const std::string path = engine::Application::persistentDataPath() + resource->name;
        FileName_ = path;
        // A file saved earlier takes precedence over the resource's text. When there is none, it
        // is not created here; the first flush that has changes writes it.
        IniString_ = SerializeHelper::FileExists(path) ? SerializeHelper::ReadText(path) : resource->text;
    }
    _autoFlush = false;
    Refresh();
}

// Without a file name a flush updates IniString_ alone; ToString then returns the result.
void INIUtil::OpenFromString(std::string_view str) {
    std::lock_guard g(_lock);
    FileName_.reset();
    IniString_ = std::string(str);
    _autoFlush = false;
    Refresh();
}

// Leaves FileName_ as it is. With autoFlush, each write or deletion that changes something runs
// PerformFlush at once. A null text gives an empty document, on which flushing a change throws.
void INIUtil::Initialize(std::optional<std::string> iniString, bool autoFlush) {
    std::lock_guard g(_lock);
    IniString_ = std::move(iniString);
    _autoFlush = autoFlush;
    Refresh();
}

void INIUtil::Load(const std::string& text, SectionMap& sections) {
    KeyMap* current = nullptr;
    std::string key, value;
    for (std::string_view raw : SplitLines(text)) {
        const std::string_view line = Trim(raw);
        if (IsHeader(line)) {
            const std::string name(line.substr(1, line.size() - 2));
            if (sections.find(name) != sections.end()) {
                current = nullptr;  // a repeated header: the first block counts
            } else {
                current = &sections[name];
            }
        } else if (SplitKeyValue(line, key, value)) {
            // Pairs before the first header or under a repeated one are ignored, and of duplicate
            // keys the first value counts.
            if (current && current->find(key) == current->end()) (*current)[key] = value;
        }
    }
}

// Reparses IniString_ and drops changes that have not been flushed, so flush first if they matter.
void INIUtil::Refresh() {
    std::lock_guard g(_lock);
    _sections.clear();
    _modified.clear();
    if (IniString_) Load(*IniString_, _sections);
}

bool INIUtil::IsSectionExists(std::string_view sectionName) const {
    std::lock_guard g(_lock);
    return _sections.find(std::string(sectionName)) != _sections.end();
}

bool INIUtil::IsKeyExists(std::string_view sectionName, std::string_view key) const {
    std::lock_guard g(_lock);
    auto s = _sections.find(std::string(sectionName));
    return s != _sections.end() && s->second.find(std::string(key)) != s->second.end();
}

// Common source of the typed reads, which pass their default as text and parse whatever comes
// back. A key that is present with an empty value returns that empty text, not the default.
std::optional<std::string> INIUtil::ReadRaw(std::string_view sectionName, std::string_view key,
                                            const std::optional<std::string>& defaultValue) const {
    std::lock_guard g(_lock);
    auto s = _sections.find(std::string(sectionName));
    if (s == _sections.end()) return defaultValue;
    auto k = s->second.find(std::string(key));
    if (k == s->second.end()) return defaultValue;
    return k->second;
}

std::string INIUtil::ReadValue(std::string_view sectionName, std::string_view key, std::string_view defaultValue) const {
    // Dereferencing is valid because the default handed over holds a text, so the result does too.
    return *ReadRaw(sectionName, key, std::string(defaultValue));
}

bool INIUtil::ReadValue(std::string_view sectionName, std::string_view key, bool defaultValue) const {
    int32_t v = 0;
    // The texts "True" and "False" are not integers, so an absent key ends in returning
    // defaultValue, as does a stored word. A stored integer other than 0 reads as true.
    if (!ParsePlainInt(*ReadRaw(sectionName, key, std::string(defaultValue ? "True" : "False")), v)) return defaultValue;
    return v != 0;
}

int32_t INIUtil::ReadValue(std::string_view sectionName, std::string_view key, int32_t defaultValue) const {
    int32_t v = 0;
    // Uses the permissive form, so a stored "1,000" or "1e3" reads as 1000. A fraction or an
    // out-of-range value gives the default.
    return ParseInteger(*ReadRaw(sectionName, key, std::to_string(defaultValue)), v) ? v : defaultValue;
}

int64_t INIUtil::ReadValue(std::string_view sectionName, std::string_view key, int64_t defaultValue) const {
    int64_t v = 0;
    return ParseInteger(*ReadRaw(sectionName, key, std::to_string(defaultValue)), v) ? v : defaultValue;
}

double INIUtil::ReadValue(std::string_view sectionName, std::string_view key, double defaultValue) const {
    double v = 0;
    return ParseDouble(*ReadRaw(sectionName, key, NumberFormat::General(defaultValue, 15)), v) ? v : defaultValue;
}

float INIUtil::ReadValue(std::string_view sectionName, std::string_view key, float defaultValue) const {
    return static_cast<float>(ReadValue(sectionName, key, static_cast<double>(defaultValue)));
}

std::optional<std::vector<float>> INIUtil::ReadValue(std::string_view sectionName, std::string_view key,
                                                     const std::optional<std::vector<float>>& defaultValue) const {
    std::string defaultText = ConvertUtil::ArrToString(defaultValue ? &*defaultValue : nullptr);
    // Drops the first and last character of the list text, leaving what the comma loop below can
    // split.
    if (defaultValue) defaultText = defaultText.substr(1, defaultText.size() - 2);
    const std::string text = *ReadRaw(sectionName, key, defaultText);
    std::vector<float> out;
    std::size_t start = 0;
    for (;;) {
        const auto p = text.find(',', start);
        double d = 0;
        // One unreadable element, an empty one included, rejects the whole list in favour of the
        // default. Commas separate elements here, so "1,234" is two numbers.
        if (!ParseDouble(std::string_view(text).substr(start, p == std::string::npos ? std::string::npos : p - start), d))
            return defaultValue;
        out.push_back(static_cast<float>(d));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

// A null default travels through both helpers as null, so an absent key returns null. Text with a
// non-hexadecimal pair gives the default.
std::optional<std::vector<uint8_t>> INIUtil::ReadValue(std::string_view sectionName, std::string_view key,
                                                       const std::optional<std::vector<uint8_t>>& defaultValue) const {
    try {
        return DecodeByteArray(ReadRaw(sectionName, key, EncodeByteArray(defaultValue)));
    } catch (const FormatError&) {
        return defaultValue;
    }
}

DateTime INIUtil::ReadValue(std::string_view sectionName, std::string_view key, const DateTime& defaultValue) const {
    DateTime t;
    if (!DateTime::TryParse(*ReadRaw(sectionName, key, defaultValue.ToString(kDateFormat)), t, true)) return defaultValue;
    // The stored text carries no zone, so the result is marked as local time.
    return DateTime::SpecifyKind(t, DateTimeKind::Local);
}

// The other WriteValue overloads turn their value into text and end here.
void INIUtil::WriteValue(std::string_view sectionName, std::string_view key, std::string_view value) {
    std::lock_guard g(_lock);
    _cacheModified = true;
    const std::string s(sectionName), k(key), v(value);
    _sections[s][k] = v;  // a present key keeps its place
    _modified[s][k] = v;
    MaybeAutoFlush();
}

void INIUtil::WriteValue(std::string_view sectionName, std::string_view key, bool value) {
    // The explicit string_view matters: a bare literal converts to bool in preference to
    // string_view, so the call could come straight back to this overload.
    WriteValue(sectionName, key, std::string_view(value ? "1" : "0"));
}
void INIUtil::WriteValue(std::string_view sectionName, std::string_view key, int32_t value) {
    WriteValue(sectionName, key, std::to_string(value));
}
void INIUtil::WriteValue(std::string_view sectionName, std::string_view key, int64_t value) {
    WriteValue(sectionName, key, std::to_string(value));
}
void INIUtil::WriteValue(std::string_view sectionName, std::string_view key, double value) {
    WriteValue(sectionName, key, NumberFormat::General(value, 15));
}
void INIUtil::WriteValue(std::string_view sectionName, std::string_view key, const std::optional<std::vector<uint8_t>>& value) {
    // A null array is stored as an empty text and therefore reads back as an empty array, not as
    // null.
    WriteValue(sectionName, key, EncodeByteArray(value).value_or(""));
}
void INIUtil::WriteValue(std::string_view sectionName, std::string_view key, const DateTime& value) {
    WriteValue(sectionName, key, value.ToString(kDateFormat));
}

// Two lower-case digits for each byte, high half first: 0A FF becomes "0aff".
std::optional<std::string> INIUtil::EncodeByteArray(const std::optional<std::vector<uint8_t>>& value) {
    if (!value) return std::nullopt;
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(value->size() * 2);
    for (uint8_t b : *value) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Reads pairs of digits in either case. A single digit left at the end is ignored, so "0aff1"
// gives 0A FF; a pair with another character throws FormatError.
std::optional<std::vector<uint8_t>> INIUtil::DecodeByteArray(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    std::vector<uint8_t> out;
    if (value->size() < 2) return out;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    out.reserve(value->size() / 2);
    for (std::size_t i = 0; i + 1 < value->size(); i += 2) {
        const int hi = digit((*value)[i]), lo = digit((*value)[i + 1]);
        if (hi < 0 || lo < 0) throw FormatError("\"" + value->substr(i, 2) + "\" is not a hexadecimal byte");
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return out;
}

// The deletion is not recorded anywhere else: PerformFlush recognises it by a header in the text
// that _sections no longer has.
void INIUtil::SectionDelete(std::string_view sectionName) {
    std::lock_guard g(_lock);
    const std::string s(sectionName);
    if (_sections.find(s) == _sections.end()) return;
    _cacheModified = true;
    _sections.erase(s);
    // Pending values have to go too, or the flush would write the section again.
    _modified.erase(s);
    MaybeAutoFlush();
}

void INIUtil::KeyDelete(std::string_view sectionName, std::string_view key) {
    std::lock_guard g(_lock);
    const std::string s(sectionName), k(key);
    auto sec = _sections.find(s);
    if (sec == _sections.end() || sec->second.find(k) == sec->second.end()) return;
    _cacheModified = true;
    sec->second.erase(k);
    auto mod = _modified.find(s);
    // This may leave an empty map in _modified, which the flush skips.
    if (mod != _modified.end()) mod->second.erase(k);
    MaybeAutoFlush();
}

void INIUtil::MaybeAutoFlush() {
    if (_autoFlush) PerformFlush();
}

// Rewrites the text in one pass: changed keys are replaced where they stand, new keys go to the
// end of their section, new sections to the end of the text. For "[a]", "x=1", "y=2" with x set to
// 5 and z to 3, the lines become "[a]", "x=5", "y=2", "z=3". Lines are written trimmed and with LF
// endings.
void INIUtil::PerformFlush() {
    std::lock_guard g(_lock);
    if (!_cacheModified) return;
    _cacheModified = false;
    if (!IniString_) throw std::invalid_argument("Value cannot be null. (IniString)");

    std::string out;
    // Values of the section being replayed that still need a place; entries are removed as they
    // are written.
    KeyMap* pending = nullptr;
    // The section's present keys, used to detect deleted ones; null before the first header and
    // inside a deleted section.
    const KeyMap* current = nullptr;
    bool skip = false;
    const auto lines = SplitLines(*IniString_);
    std::string key, value;
    // Runs one step past the last line, so that the last section also gets its new keys.
    for (std::size_t idx = 0; idx <= lines.size(); ++idx) {
        const bool atEnd = idx == lines.size();
        const std::string_view line = atEnd ? std::string_view{} : Trim(lines[idx]);
        const bool header = !atEnd && IsHeader(line);
        if ((header || atEnd) && pending && !pending->empty()) {
            // Leaving a section whose new values are not placed yet: after its last line.
            while (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.pop_back();
            // Trailing line breaks were removed above, so the new keys follow the section's last
            // text directly; a blank line then separates them from the next header.
            out += '\n';
            for (const auto& [k, v] : *pending) out += k + "=" + v + "\n";
            out += '\n';
            pending->clear();
        }
        if (atEnd) break;
        const bool kv = SplitKeyValue(line, key, value);
        if (header) {
            const std::string name(line.substr(1, line.size() - 2));
            auto m = _modified.find(name);
            pending = m == _modified.end() ? nullptr : &m->second;
            auto s = _sections.find(name);
            if (s != _sections.end()) {
                current = &s->second;
                skip = false;
            } else {
                current = nullptr;
                skip = true;  // a deleted section
            }
        } else {
            // Replaces the first occurrence of a changed key and skips the old line; the erase
            // keeps the key from being added again at the section's end.
            if (pending && kv) {
                auto p = pending->find(key);
                if (p != pending->end()) {
                    out += key + "=" + p->second + "\n";
                    pending->erase(p);
                    continue;
                }
            }
            // Decided anew for each pair: a key that _sections no longer has was deleted. In a
            // deleted section current is null, so skip stays true for all its pairs.
            if (current && kv) skip = current->find(key) == current->end();
        }
        if (!header && !kv) out += std::string(line) + "\n";  // comments always stay
        else if (!skip) out += std::string(line) + "\n";
    }
    // Sections met in the text have had their values placed and are empty by now; what remains
    // belongs to sections the text did not contain.
    for (auto& [name, values] : _modified) {
        if (values.empty()) continue;
        out += "\n[" + name + "]\n";
        for (const auto& [k, v] : values) out += k + "=" + v + "\n";
        values.clear();
    }
    _modified.clear();
    // The new text is the base for the next flush. _sections needs no reparsing, as each write and
    // deletion already updated it.
    IniString_ = out;
    if (FileName_) SerializeHelper::WriteFile(*FileName_, *IniString_, "INIUtil flush");
}

void INIUtil::Close() {
    std::lock_guard g(_lock);
    // Has to come before the resets, since it needs both the text and the file name. Parsed
    // sections stay readable after closing, but flushing a new change throws until a text is set
    // again.
    PerformFlush();
    FileName_.reset();
    IniString_.reset();
}

// Returns the text as of the last load or flush; values written since then are not in it.
std::string INIUtil::ToString() const {
    std::lock_guard g(_lock);
    return IniString_.value_or("");
}

}  // namespace qorvi::Util
