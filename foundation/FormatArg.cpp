/*
 * Turns the stored variant into text by visiting its active alternative. Numbers go to
 * NumberFormat, with a default precision of 7 for float and 15 for double; null, flags and texts
 * are answered directly.
 */
#include "foundation/FormatArg.h"

#include "foundation/NumberFormat.h"

std::string FormatArg::ToString(std::string_view format) const {
    struct Visitor {
        const FormatArg& self;
        std::string_view format;
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        // An int8_t of -1 has bits_ 8, so it is masked with 0xFF to 255 before hexadecimal
        // formatting. At 64 bits the shift would be undefined, hence the bits_ < 64 test.
        std::string operator()(int64_t v) const {
            // Hexadecimal of a negative value shows the value's own width.
            if (!format.empty() && (format[0] == 'X' || format[0] == 'x') && v < 0 && self.bits_ < 64)
                return NumberFormat::Format(static_cast<uint64_t>(v) & ((uint64_t{1} << self.bits_) - 1), format);
            return NumberFormat::Format(v, format);
        }
        std::string operator()(uint64_t v) const { return NumberFormat::Format(v, format); }
        std::string operator()(double v) const {
            return NumberFormat::Format(v, format, self.isFloat_ ? 7 : 15);
        }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{*this, format}, value_);
}
