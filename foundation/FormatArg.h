#pragma once
// One value handed to the composite formatter: null, a flag, an integer, a
// floating number or a text. Built implicitly from the usual types, so a call
// reads Format("{0} of {1}", {3, "cars"}). Anything else can be passed as its
// text (FormatArg(std::string(...))).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

class FormatArg {
public:
    FormatArg() = default;  // null: written as the empty text
    FormatArg(std::nullptr_t) {}
    FormatArg(bool v) : value_(v) {}
    FormatArg(char c) : value_(std::string(1, c)) {}
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                                            !std::is_same_v<I, char>, int> = 0>
    FormatArg(I v) : bits_(sizeof(I) * 8) {
        if constexpr (std::is_signed_v<I>) value_ = static_cast<int64_t>(v);
        else value_ = static_cast<uint64_t>(v);
    }
    FormatArg(float v) : value_(static_cast<double>(v)), isFloat_(true) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(const char* s) { if (s) value_ = std::string(s); }
    FormatArg(std::string s) : value_(std::move(s)) {}
    FormatArg(std::string_view s) : value_(std::string(s)) {}
    template <class T>
    FormatArg(const std::optional<T>& v) { if (v) *this = FormatArg(*v); }
    // Enumerations are written as their number unless the caller passes a name.
    template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    FormatArg(E e) : FormatArg(static_cast<std::underlying_type_t<E>>(e)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }

    // The value's text under `format` (empty: its ordinary text). Texts and
    // flags ignore the format; numbers throw FormatError for a bad one.
    std::string ToString(std::string_view format = {}) const;

private:
    std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string> value_;
    int bits_ = 64;
    bool isFloat_ = false;
};
