#pragma once
// Number-to-text conversions with the invariant culture's rules: the general
// form with a number of significant digits (0.5, 1E-06, 1E+07), the standard
// format letters (F2, N0, D4, X8, E3, G, P, R, C) and custom patterns
// ("0.00", "#,##0.#", "000"). Throws FormatError for a format the value
// cannot take (D or X on a fraction).
#include <cstdint>
#include <string>
#include <string_view>

class NumberFormat {
public:
    // Shortest text with at most `precision` significant digits; exponent form
    // (E+XX / E-XX) when the decimal exponent is below -5 or at least `precision`.
    static std::string General(double value, int precision);

    // Default texts: a float with 7 significant digits, a double with 15.
    static std::string FloatText(float value) { return General(value, 7); }
    static std::string DoubleText(double value) { return General(value, 15); }

    // `format` applied to a floating value; `defaultPrecision` is the general
    // precision of the value's type (7 float, 15 double).
    static std::string Format(double value, std::string_view format, int defaultPrecision = 15);
    // `format` applied to an integer value.
    static std::string Format(int64_t value, std::string_view format);
    static std::string Format(uint64_t value, std::string_view format);
};
