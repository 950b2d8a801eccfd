/*
 * Formats numbers as text from a standard format (a letter with an optional precision) or a custom
 * digit pattern. The integer overloads handle the forms they can write exactly and pass the rest
 * to the double overload as a double. That overload sends an empty format to General, a standard
 * one to its letter's case and anything else to CustomSections. Most helpers format the absolute
 * value and add the sign last, once rounding has shown whether a nonzero digit is left.
 */
#include "foundation/NumberFormat.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/FormatError.h"

namespace {

constexpr int kMaxPrecision = 99;

// |value| with `decimals` digits after the point, no sign.
std::string Fixed(double value, int decimals) {
    // The largest double has 309 integer digits, so with a point and 99 decimals it needs 409
    // characters and fits. Custom patterns may ask for more decimals than that.
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
    if (n < 0 || n >= static_cast<int>(sizeof buf)) {
        // Huge values: let std::string grow.
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::snprintf(big.data(), big.size(), "%.*f", decimals, std::fabs(value));
        return std::string(big.data());
    }
    return std::string(buf, static_cast<std::size_t>(n));
}

// Expects bare digits, without sign or fraction. A comma goes in wherever the number of digits
// still to come is a multiple of three: in "1234567" that is before the 2 and the 5, giving
// "1,234,567".
std::string Group(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Other characters, such as the point, are ignored, and empty text counts as zero. Callers use it
// to drop the minus from values that round to nothing: -0.001 with two decimals is "0.00".
bool AllZero(std::string_view s) {
    for (char c : s)
        if (c >= '1' && c <= '9') return false;
    return true;
}

std::string SpecialText(double value) {
    // Tested first, because NaN < 0 is false and would come out as "Infinity".
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

// Scientific text: d.ddd followed by E, sign and at least `expDigits` digits.
std::string Scientific(double value, int decimals, char e, int expDigits) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*e", decimals, std::fabs(value));
    std::string s(buf);
    auto pos = s.find('e');
    std::string mant = s.substr(0, pos);
    // The exponent is rebuilt because printf pads it to two digits only. 1234.5 with two decimals
    // and expDigits 3 goes from "1.23e+03" to "1.23E+003".
    int exp = std::stoi(s.substr(pos + 1));
    std::string expText = std::to_string(std::abs(exp));
    while (static_cast<int>(expText.size()) < expDigits) expText.insert(0, "0");
    std::string out = (value < 0 && !AllZero(mant)) ? "-" : "";
    out += mant;
    out += e;
    out += exp < 0 ? '-' : '+';
    out += expText;
    return out;
}

struct Standard {
    char letter = 0;
    int precision = -1;  // -1: none given
};

// A standard format is one letter and up to two digits; anything else is custom.
bool ParseStandard(std::string_view f, Standard& out) {
    if (f.empty() || !std::isalpha(static_cast<unsigned char>(f[0]))) return false;
    // One letter and at most nine digits, so p stays below 1000000000 and fits an int. Precisions
    // above 99 still parse here; the callers reject them.
    if (f.size() > 10) return false;
    // Stays -1 for "F" but becomes 0 for "F0", so callers can tell a missing precision from an
    // explicit zero.
    int p = -1;
    for (std::size_t i = 1; i < f.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(f[i]))) return false;
        p = (p < 0 ? 0 : p * 10) + (f[i] - '0');
    }
    out.letter = f[0];
    out.precision = p;
    return true;
}

[[noreturn]] void BadFormat(std::string_view f) {
    throw FormatError("number format \"" + std::string(f) + "\" is not valid");
}

// ---- custom patterns ----

struct Token {
    enum Kind { Literal, Digit, Point } kind;
    std::string text;  // literal text
    bool zero = false; // '0' placeholder
};

// Splits at ";" outside quotes and escapes. Quotes and backslashes are kept because Custom
// interprets them again: "0;'a;b'" gives "0" and "'a;b'". There is at least one section and at
// most three; further semicolons stay in the third as text.
std::vector<std::string> SplitSections(std::string_view f) {
    std::vector<std::string> sections(1);
    char quote = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (quote) {
            if (c == quote) quote = 0;
            sections.back() += c;
        } else if (c == '\\' && i + 1 < f.size()) {
            sections.back() += c;
            sections.back() += f[++i];
        } else if (c == '\'' || c == '"') {
            quote = c;
            sections.back() += c;
        } else if (c == ';' && sections.size() < 3) {
            sections.emplace_back();
        } else {
            sections.back() += c;
        }
    }
    return sections;
}

// Works in three steps: split the pattern into tokens, count the digit slots to learn how to round
// and pad, then walk the tokens again to write the digits into place. With signFromSection the
// pattern itself expresses the sign, so no minus is added.
std::string Custom(double value, std::string_view pattern, bool signFromSection) {
    std::vector<Token> tokens;
    bool grouping = false, percent = false, seenPoint = false;
    char quote = 0;
    auto literal = [&](std::string s) {
        if (!tokens.empty() && tokens.back().kind == Token::Literal) tokens.back().text += s;
        else tokens.push_back({Token::Literal, std::move(s)});
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (quote) {
            // Only the same kind of quote closes the text, so the other kind can appear inside it.
            if (c == quote) quote = 0;
            else literal(std::string(1, c));
            continue;
        }
        switch (c) {
            case '\'':
            case '"': quote = c; break;
            case '\\':
                if (i + 1 < pattern.size()) literal(std::string(1, pattern[++i]));
                break;
            case '0':
            case '#': tokens.push_back({Token::Digit, "", c == '0'}); break;
            case '.':
                // The first point counts; later ones are dropped.
                if (!seenPoint) { tokens.push_back({Token::Point, ""}); seenPoint = true; }
                break;
            case ',':
                // A comma anywhere before the point turns on grouping for the whole integer part;
                // its position does not matter.
                if (!seenPoint) grouping = true;
                break;
            // The sign stays where it stands in the pattern, while the value is scaled by 100
            // once, however many signs there are.
            case '%': percent = true; literal("%"); break;
            default: literal(std::string(1, c)); break;
        }
    }
    if (quote) BadFormat(pattern);

    int intSlots = 0, minInt = 0, decSlots = 0, minDec = 0;
    bool afterPoint = false, zeroSeen = false;
    for (auto& t : tokens) {
        if (t.kind == Token::Point) { afterPoint = true; continue; }
        if (t.kind != Token::Digit) continue;
        if (!afterPoint) {
            ++intSlots;
            if (t.zero) zeroSeen = true;
            // Integer slots from the first '0' onward must be filled, so "#0##" needs three
            // digits. After the point the last '0' decides: "0.0#0#" has four decimal slots, of
            // which three are always shown.
            if (zeroSeen) ++minInt;
        } else {
            ++decSlots;
            if (t.zero) minDec = decSlots;
        }
    }
    if (percent) value *= 100.0;
    if (intSlots == 0 && decSlots == 0) {
        // No placeholder: the pattern is a literal text.
        std::string out;
        for (auto& t : tokens) out += t.text;
        return out;
    }

    // For 1234.5 and "#,##0.00#" this gives "1234.500". The fraction is trimmed to its minimum of
    // two digits, "50", and the result is "1,234.50".
    std::string fixed = Fixed(value, decSlots);
    std::string intDigits = fixed.substr(0, fixed.find('.'));
    std::string frac = decSlots > 0 ? fixed.substr(fixed.find('.') + 1) : "";
    while (static_cast<int>(frac.size()) > minDec && frac.back() == '0') frac.pop_back();
    // A lone zero is dropped so that "#.##" shows 0.5 as ".5"; a '0' slot brings it back through
    // the padding.
    if (intDigits == "0") intDigits.clear();
    while (static_cast<int>(intDigits.size()) < minInt) intDigits.insert(0, "0");
    // Judged on the rounded digits, so -0.004 with "0.00" has no minus.
    bool negative = value < 0 && !signFromSection && !(AllZero(intDigits) && AllZero(frac));

    std::string out;
    if (negative) out += '-';
    int slot = 0;
    std::size_t fracPos = 0;
    afterPoint = false;
    const int len = static_cast<int>(intDigits.size());
    for (auto& t : tokens) {
        if (t.kind == Token::Literal) { out += t.text; continue; }
        if (t.kind == Token::Point) {
            afterPoint = true;
            // Written only when decimals remain: 3 with "0.##" is "3", not "3.".
            if (!frac.empty()) out += '.';
            continue;
        }
        if (!afterPoint) {
            if (grouping) {
                // The first slot writes the whole grouped integer and the others write nothing, so
                // text between integer slots ends up after the number.
                if (slot++ == 0) out += Group(intDigits);
                continue;
            }
            // Digits fill the slots from the right; the first slot takes the overflow.
            int first = slot == 0 ? 0 : len - (intSlots - slot);
            // 12345 with "00-00" has five digits for four slots: the first slot takes "12", the
            // next "3", then come the dash, "4" and "5", giving "123-45". If there are too few
            // digits, last is not above first and the slot stays empty.
            int last = len - (intSlots - slot - 1);
            if (first < 0) first = 0;
            if (last > first) out += intDigits.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
            ++slot;
        } else if (fracPos < frac.size()) {
            out += frac[fracPos++];
        }
    }
    return out;
}

std::string CustomSections(double value, std::string_view format) {
    auto sections = SplitSections(format);
    // The value is negated and the section supplies the sign: -5 with "0;(0)" is "(5)". An empty
    // section is passed over, so "0;;" shows -5 as "-5" through the first one.
    if (sections.size() >= 2 && value < 0 && !sections[1].empty()) return Custom(-value, sections[1], true);
    if (sections.size() >= 3 && value == 0 && !sections[2].empty()) return Custom(value, sections[2], false);
    return Custom(value, sections[0], false);
}

// Only the integer part is grouped, and the sign is added after that: -1234.567 with one decimal
// is "-1,234.6".
std::string FixedSigned(double value, int decimals, bool group) {
    std::string s = Fixed(value, decimals);
    auto point = s.find('.');
    std::string ip = s.substr(0, point);
    std::string rest = point == std::string::npos ? "" : s.substr(point);
    std::string out = group ? Group(ip) : ip;
    out += rest;
    if (value < 0 && !AllZero(s)) out.insert(0, "-");
    return out;
}

}  // namespace

std::string NumberFormat::General(double value, int precision) {
    if (!std::isfinite(value)) return SpecialText(value);
    if (precision <= 0) precision = 15;
    if (precision > kMaxPrecision) precision = kMaxPrecision;
    if (value == 0) return "0";
    char buf[160];
    // One digit before the point plus precision - 1 after it gives exactly `precision` significant
    // digits. The exponent is read from this text because rounding can raise it: 999.9996 at six
    // digits becomes 1.00000e+03, shown as "1000".
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
    std::string s(buf);
    bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    auto epos = s.find('e');
    int exp = std::stoi(s.substr(epos + 1));
    std::string digits;
    for (std::size_t i = 0; i < epos; ++i)
        if (s[i] != '.') digits += s[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    // Exponents from -5 to precision - 1 are written plainly. At 15 digits, 0.00001 stays plain,
    // while 0.000001 becomes "1E-06" and 1e15 becomes "1E+15".
    if (exp < -5 || exp >= precision) {
        out += digits[0];
        if (digits.size() > 1) { out += '.'; out += digits.substr(1); }
        out += 'E';
        out += exp < 0 ? '-' : '+';
        std::string e = std::to_string(std::abs(exp));
        if (e.size() < 2) e.insert(0, "0");
        out += e;
    } else if (exp < 0) {
        out += "0.";
        // The exponent counts the first digit's place, so one zero fewer is needed: 1.2 with
        // exponent -3 is "0.0012".
        out.append(static_cast<std::size_t>(-exp - 1), '0');
        out += digits;
    } else {
        const auto intLen = static_cast<std::size_t>(exp) + 1;
        // Trimmed zeros are restored: digits "12" with exponent 3 need four places and give
        // "1200". Digits "12345" with exponent 1 are split into "12.345".
        if (digits.size() <= intLen) {
            out += digits;
            out.append(intLen - digits.size(), '0');
        } else {
            out += digits.substr(0, intLen);
            out += '.';
            out += digits.substr(intLen);
        }
    }
    return out;
}

std::string NumberFormat::Format(double value, std::string_view format, int defaultPrecision) {
    if (format.empty()) return General(value, defaultPrecision);
    Standard st;
    if (!ParseStandard(format, st)) {
        if (!std::isfinite(value)) return SpecialText(value);
        return CustomSections(value, format);
    }
    // Comes before the precision and letter checks, so NaN and the infinities give their text even
    // for a standard format that would otherwise raise.
    if (!std::isfinite(value)) return SpecialText(value);
    const int p = st.precision;
    if (p > kMaxPrecision) BadFormat(format);
    switch (st.letter) {
        case 'F': case 'f': return FixedSigned(value, p < 0 ? 2 : p, false);
        case 'N': case 'n': return FixedSigned(value, p < 0 ? 2 : p, true);
        case 'E': case 'e': return Scientific(value, p < 0 ? 6 : p, st.letter, 3);
        case 'G': case 'g': {
            // "G0" counts as "G" and uses the default precision.
            std::string s = General(value, p <= 0 ? defaultPrecision : p);
            if (st.letter == 'g')
                for (auto& c : s) if (c == 'E') c = 'e';
            return s;
        }
        case 'R': case 'r': {
            // Looks for the shortest text that reads back as the same double; 17 significant
            // digits are enough for any double. Starting from 15, 0.1 + 0.2 first reads "0.3",
            // which fails, and ends as "0.30000000000000004".
            for (int prec = defaultPrecision; prec <= 17; ++prec) {
                std::string s = General(value, prec);
                if (std::strtod(s.c_str(), nullptr) == value) return s;
            }
            return General(value, 17);
        }
        case 'P': case 'p': return FixedSigned(value * 100.0, p < 0 ? 2 : p, true) + " %";
        case 'C': case 'c': {
            std::string s = FixedSigned(std::fabs(value), p < 0 ? 2 : p, true);
            // Negative amounts are put in parentheses instead of getting a minus, unless they
            // round to zero.
            return (value < 0 && !AllZero(s) ? "(\xC2\xA4" + s + ")" : "\xC2\xA4" + s);
        }
        default: BadFormat(format);  // D and X need an integer; other letters are unknown
    }
}

std::string NumberFormat::Format(int64_t value, std::string_view format) {
    Standard st;
    if (!format.empty() && ParseStandard(format, st)) {
        if (st.precision > kMaxPrecision) BadFormat(format);
        // Negating the lowest int64_t would overflow. Subtracting in unsigned arithmetic wraps
        // instead and gives 9223372036854775808.
        const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        switch (st.letter) {
            case 'D': case 'd': {
                std::string s = std::to_string(magnitude);
                while (static_cast<int>(s.size()) < st.precision) s.insert(0, "0");
                return value < 0 ? "-" + s : s;
            }
            // Negative values show their 64-bit two's complement, so -1 with "X" is sixteen F
            // digits.
            case 'X': case 'x': return Format(static_cast<uint64_t>(value), format);
            case 'G': case 'g':
                if (st.precision <= 0) return std::to_string(value);
                break;
            case 'R': case 'r': return std::to_string(value);
            default: break;
        }
    } else if (format.empty()) {
        return std::to_string(value);
    }
    // A double holds whole numbers exactly up to 2^53, so larger values may be rounded on this
    // path. Unknown letters are rejected there as well.
    return Format(static_cast<double>(value), format, 19);
}

std::string NumberFormat::Format(uint64_t value, std::string_view format) {
    Standard st;
    if (!format.empty() && ParseStandard(format, st)) {
        if (st.precision > kMaxPrecision) BadFormat(format);
        switch (st.letter) {
            case 'D': case 'd': {
                std::string s = std::to_string(value);
                while (static_cast<int>(s.size()) < st.precision) s.insert(0, "0");
                return s;
            }
            case 'X': case 'x': {
                const char* digits = st.letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
                std::string s;
                uint64_t v = value;
                // Builds the digits from the lowest upward. The do loop runs at least once, so
                // zero gives "0"; 255 with "X4" gives "FF" and is then padded to "00FF".
                do { s.insert(s.begin(), digits[v & 0xF]); v >>= 4; } while (v);
                while (static_cast<int>(s.size()) < st.precision) s.insert(0, "0");
                return s;
            }
            case 'G': case 'g':
                // Returned directly to keep all digits; a positive precision needs rounding and
                // goes through the double overload.
                if (st.precision <= 0) return std::to_string(value);
                break;
            case 'R': case 'r': return std::to_string(value);
            default: break;
        }
    } else if (format.empty()) {
        return std::to_string(value);
    }
    return Format(static_cast<double>(value), format, 20);
}
