/*
 * Converts C++ values to and from JSON trees, choosing one branch per type at compile time.
 * WriteJson and ReadJson are the recursive cores: records, containers, optionals and pointers call
 * them again for what they hold, and scalar kinds end the recursion. ToJsonValue and FromJsonValue
 * wrap them for whole values, GetFieldJson and SetFieldJson for one named field. While reading, a
 * path string grows with each level so that a failure deep inside can name its place. The order of
 * the branches matters, because the first one that fits is the one compiled.
 */
#pragma once
// JSON for reflected records and the usual value types, with nlohmann-json's
// ordered tree. Writing keeps the record's field order; reading is lenient:
// members without a field are ignored, fields without a member keep their
// value, names match exactly or else ignoring case, numbers in texts and
// texts of numbers convert, null leaves a value type as it was. A value that
// cannot convert throws JsonReadError naming the path ("$.pos.x").
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/DateTime.h"
#include "foundation/Reflection.h"

namespace refl {

using Json = nlohmann::ordered_json;

class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Passed down through each recursive write, so one pattern applies to dates at any depth. Reading
// takes no options.
struct JsonOptions {
    // Custom date-time pattern; empty: ISO 8601 (2024-03-05T07:08:09, with Z
    // or the offset for a UTC or local value).
    std::string dateFormat;
};

// The value a read starts from. Specialise for a type whose "empty" value is
// not its default constructor's (a quaternion reads from all zeros).
template <class T>
struct JsonDefault {
    // Used for a whole value in FromJsonValue and for each fresh optional, pointee, map value and
    // sequence element in ReadJson. Record fields and std::array elements are read in place and do
    // not pass through here.
    static T Make() { return T{}; }
};

namespace detail {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsSmartPtr : std::false_type {};
template <class T> struct IsSmartPtr<std::shared_ptr<T>> : std::true_type {};
template <class T> struct IsSmartPtr<std::unique_ptr<T>> : std::true_type {};
template <class T> struct IsSequence : std::false_type {};
template <class T, class A> struct IsSequence<std::vector<T, A>> : std::true_type {};
template <class T, class A> struct IsSequence<std::deque<T, A>> : std::true_type {};
template <class T, class A> struct IsSequence<std::list<T, A>> : std::true_type {};
// Kept apart from IsSequence because a fixed-size array has no push_back: it is written like a
// sequence but needs its own way of reading.
template <class T> struct IsStdArray : std::false_type {};
template <class T, std::size_t N> struct IsStdArray<std::array<T, N>> : std::true_type {};

// Fits both std::map and std::unordered_map with text keys, the only keys a JSON object can have.
// A std::string has no key_type and so does not match.
template <class T>
concept StringMap = requires {
    typename T::key_type;
    typename T::mapped_type;
} && std::is_same_v<typename T::key_type, std::string>;

template <class J>
concept JsonTree = std::is_same_v<J, nlohmann::json> || std::is_same_v<J, nlohmann::ordered_json>;

// Expects a finite value, which WriteJson makes sure of. Nine significant digits are enough for
// any float to read back unchanged, so the loop finds a match by then. For 16777216 six and seven
// digits read back as other numbers, and eight give the exact one.
inline std::string FloatToShortest(float f) {
    // Fewest digits that read back as the same float: 0.1f is written 0.1.
    for (int p = 6; p <= 9; ++p) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.*g", p, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f) return buf;
    }
    return std::to_string(f);
}

// Being noreturn lets ReadInteger and ReadFloating end in this call without a return value after
// it.
[[noreturn]] inline void Fail(const std::string& path, const std::string& what) {
    throw JsonReadError("JSON read at " + path + ": " + what);
}

template <class J>
std::string TypeText(const J& j) { return j.type_name(); }

}  // namespace detail

// Both cores are declared ahead of the wrappers that call them. The default arguments belong to
// these declarations and may not be repeated at the definitions.
template <class T>
void WriteJson(Json& j, const T& v, const JsonOptions& o = {});
template <class J, class T>
void ReadJson(const J& j, T& v, const std::string& path = "$");

template <class T>
Json ToJsonValue(const T& v, const JsonOptions& o = {}) {
    Json j;
    WriteJson(j, v, o);
    return j;
}

// T is named by the caller and J is deduced. Members absent from the JSON keep what JsonDefault
// gave them.
template <class T, class J>
T FromJsonValue(const J& j) {
    T v = JsonDefault<T>::Make();
    ReadJson(j, v);
    return v;
}

template <class T>
void WriteJson(Json& j, const T& v, const JsonOptions& o) {
    using U = std::remove_cvref_t<T>;
    if constexpr (detail::JsonTree<U>) {
        j = v;
    } else if constexpr (std::is_same_v<U, bool>) {
        j = v;
    } else if constexpr (std::is_same_v<U, float>) {
        // JSON has no infinity or NaN, so these become null. Assigning the float directly would
        // widen 0.1f to 0.10000000149011612; going through the shortest text stores the double
        // nearest to 0.1 instead.
        if (!std::isfinite(v)) j = nullptr;
        else j = std::strtod(detail::FloatToShortest(v).c_str(), nullptr);
    } else if constexpr (std::is_arithmetic_v<U>) {
        if constexpr (std::is_floating_point_v<U>) {
            if (!std::isfinite(v)) { j = nullptr; return; }
        }
        j = v;
    } else if constexpr (std::is_enum_v<U>) {
        // Enums are written as numbers, although reading also accepts member names.
        j = static_cast<std::underlying_type_t<U>>(v);
    } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view> ||
                         std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        if constexpr (std::is_pointer_v<U>) {
            if (!v) { j = nullptr; return; }
        }
        j = std::string(v);
    } else if constexpr (std::is_array_v<U> && std::is_same_v<std::remove_extent_t<U>, char>) {
        j = std::string(v);
    } else if constexpr (std::is_same_v<U, DateTime>) {
        j = v.ToString(o.dateFormat.empty() ? "yyyy'-'MM'-'dd'T'HH':'mm':'ss.FFFFFFFK" : o.dateFormat);
    } else if constexpr (detail::IsOptional<U>::value || detail::IsSmartPtr<U>::value) {
        // An empty optional or pointer is written as an explicit null, so a record's member is
        // still present in the output.
        if (!v) j = nullptr;
        else WriteJson(j, *v, o);
    } else if constexpr (Record<U>) {
        // Set before the fields are visited, so a record without fields gives {} rather than null.
        // The ordered tree then keeps members in the order they are inserted.
        j = Json::object();
        ForEachField<U>([&](const auto& f) { WriteJson(j[std::string(f.name)], f.Get(v), o); });
    } else if constexpr (detail::StringMap<U>) {
        j = Json::object();
        for (const auto& [k, val] : v) WriteJson(j[k], val, o);
    } else if constexpr (detail::IsSequence<U>::value || detail::IsStdArray<U>::value) {
        // Starting from an array makes an empty sequence come out as [] and not null.
        j = Json::array();
        for (const auto& e : v) {
            Json item;
            WriteJson(item, e, o);
            j.push_back(std::move(item));
        }
    } else {
        // Types with their own nlohmann to_json.
        j = v;
    }
}

namespace detail {

template <class U, class J>
U ReadInteger(const J& j, const std::string& path) {
    // Range check before narrowing, with a branch for each mix of signedness so that no comparison
    // converts a negative value to a huge unsigned one. For example, 200 read into an int8_t
    // arrives unsigned and fails against 127, and -1 read into a uint8_t fails on the sign test.
    auto check = [&](auto x) -> U {
        using X = decltype(x);
        if constexpr (std::is_signed_v<X> == std::is_signed_v<U>) {
            if (x < static_cast<X>(std::numeric_limits<U>::min()) || x > static_cast<X>(std::numeric_limits<U>::max()))
                Fail(path, "number out of range");
        } else if constexpr (std::is_signed_v<X>) {
            if (x < 0 || static_cast<std::make_unsigned_t<X>>(x) > std::numeric_limits<U>::max()) Fail(path, "number out of range");
        } else {
            if (x > static_cast<std::make_unsigned_t<U>>(std::numeric_limits<U>::max())) Fail(path, "number out of range");
        }
        return static_cast<U>(x);
    };
    // Must be tested before is_number_integer, which is also true for unsigned numbers; a value
    // above the int64_t maximum would otherwise be fetched as a negative one.
    if (j.is_number_unsigned()) return check(j.template get<uint64_t>());
    if (j.is_number_integer()) return check(j.template get<int64_t>());
    if (j.is_number_float()) {
        const double d = j.template get<double>();
        // 3.0 is accepted as 3 and 3.5 is refused. The size limit lies just under the int64_t
        // maximum of about 9.22e18, which keeps the cast below defined.
        if (std::floor(d) != d || std::fabs(d) > 9.2e18) Fail(path, "not a whole number");
        return check(static_cast<int64_t>(d));
    }
    if (j.is_boolean()) return static_cast<U>(j.template get<bool>() ? 1 : 0);
    if (j.is_string()) {
        const std::string s = j.template get<std::string>();
        std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
        if (b == std::string::npos) Fail(path, "empty text for a number");
        const std::string t = s.substr(b, e - b + 1);
        char* end = nullptr;
        // strtoll and strtoull report overflow through errno but never reset it, so an older error
        // would be mistaken for one of theirs. The *end test refuses leftovers: "12px" stops at
        // the p, and "1.0" stops at the point.
        errno = 0;
        if constexpr (std::is_signed_v<U>) {
            const long long v = std::strtoll(t.c_str(), &end, 10);
            if (errno || *end) Fail(path, "text \"" + s + "\" is not an integer");
            return check(static_cast<int64_t>(v));
        } else {
            // strtoull accepts a minus sign and wraps, so "-1" would become 18446744073709551615
            // if it were not refused here.
            if (!t.empty() && t[0] == '-') Fail(path, "negative text for an unsigned number");
            const unsigned long long v = std::strtoull(t.c_str(), &end, 10);
            if (errno || *end) Fail(path, "text \"" + s + "\" is not an integer");
            return check(static_cast<uint64_t>(v));
        }
    }
    Fail(path, std::string("expected a number, found ") + j.type_name());
}

template <class J>
double ReadFloating(const J& j, const std::string& path) {
    if (j.is_number()) return j.template get<double>();
    if (j.is_string()) {
        const std::string s = j.template get<std::string>();
        char* end = nullptr;
        const double d = std::strtod(s.c_str(), &end);
        while (end && (*end == ' ' || *end == '\t')) ++end;
        if (s.empty() || end == s.c_str() || *end) Fail(path, "text \"" + s + "\" is not a number");
        return d;
    }
    if (j.is_boolean()) return j.template get<bool>() ? 1.0 : 0.0;
    Fail(path, std::string("expected a number, found ") + j.type_name());
}

template <class J>
bool MatchKey(const J& obj, std::string_view name, typename J::const_iterator& out) {
    auto it = obj.find(std::string(name));
    // The exact spelling wins wherever it stands in the object. Only without one does the scan
    // take the first member that differs in case alone.
    if (it != obj.end()) { out = it; return true; }
    for (auto i = obj.begin(); i != obj.end(); ++i)
        if (EqualsIgnoreCase(i.key(), name)) { out = i; return true; }
    return false;
}

}  // namespace detail

template <class J, class T>
void ReadJson(const J& j, T& v, const std::string& path) {
    using U = std::remove_cvref_t<T>;
    // Comes before the null handling so that a JSON null is copied into the tree as a value.
    if constexpr (detail::JsonTree<U>) {
        v = j;
    } else if constexpr (detail::IsOptional<U>::value) {
        if (j.is_null()) { v.reset(); return; }
        // The content is read into a fresh value and moved in afterwards, so what the optional
        // held is replaced and not merged, and a failed read leaves it untouched.
        typename U::value_type inner = JsonDefault<typename U::value_type>::Make();
        ReadJson(j, inner, path);
        v = std::move(inner);
    } else if constexpr (detail::IsSmartPtr<U>::value) {
        if (j.is_null()) { v.reset(); return; }
        using E = typename U::element_type;
        // A new object is made even if v already points to one. Other owners of a shared_ptr keep
        // the old object and do not see the change.
        auto p = std::make_unique<E>(JsonDefault<E>::Make());
        ReadJson(j, *p, path);
        v = std::move(p);
    } else if (j.is_null()) {
        // Texts, sequences and string maps are emptied by null. Numbers, records and std::array
        // fall through unchanged.
        if constexpr (std::is_same_v<U, std::string> || detail::IsSequence<U>::value || detail::StringMap<U>)
            v = U{};
        // value types keep what they hold
    } else if constexpr (std::is_same_v<U, bool>) {
        // Any nonzero number counts as true, 0.5 included. Among texts only true and false are
        // accepted, in any case, so the text "1" fails.
        if (j.is_boolean()) v = j.template get<bool>();
        else if (j.is_number()) v = j.template get<double>() != 0;
        else if (j.is_string() && EqualsIgnoreCase(j.template get<std::string>(), "true")) v = true;
        else if (j.is_string() && EqualsIgnoreCase(j.template get<std::string>(), "false")) v = false;
        else detail::Fail(path, std::string("expected a boolean, found ") + j.type_name());
    } else if constexpr (std::is_integral_v<U>) {
        v = detail::ReadInteger<U>(j, path);
    } else if constexpr (std::is_floating_point_v<U>) {
        v = static_cast<U>(detail::ReadFloating(j, path));
    } else if constexpr (std::is_enum_v<U>) {
        if constexpr (Enum<U>) {
            // For a reflected enum a text must be a member name, matched ignoring case. Other
            // enums take the numeric path below, where a text has to hold digits.
            if (j.is_string()) {
                auto e = EnumParse<U>(j.template get<std::string>(), true);
                if (!e) detail::Fail(path, "\"" + j.template get<std::string>() + "\" is no member of " + std::string(EnumFullName<U>()));
                v = *e;
                return;
            }
        }
        // Only the range of the underlying type is checked, so a number that matches no declared
        // member is still stored.
        v = static_cast<U>(detail::ReadInteger<std::underlying_type_t<U>>(j, path));
    } else if constexpr (std::is_same_v<U, std::string>) {
        // A number becomes its JSON spelling, so 12 is read as the text "12".
        if (j.is_string()) v = j.template get<std::string>();
        else if (j.is_boolean()) v = j.template get<bool>() ? "true" : "false";
        else if (j.is_number()) v = j.dump();
        else detail::Fail(path, std::string("expected a text, found ") + j.type_name());
    } else if constexpr (std::is_same_v<U, DateTime>) {
        if (!j.is_string()) detail::Fail(path, std::string("expected a date text, found ") + j.type_name());
        DateTime d;
        if (!DateTime::TryParse(j.template get<std::string>(), d)) detail::Fail(path, "\"" + j.template get<std::string>() + "\" is not a date");
        v = d;
    } else if constexpr (Record<U>) {
        if (!j.is_object()) detail::Fail(path, std::string("expected an object, found ") + j.type_name());
        // Each field is read in place, so a nested record is merged with what it already holds. If
        // a later field throws, the fields before it keep their new values.
        ForEachField<U>([&](const auto& f) {
            typename J::const_iterator it;
            if (detail::MatchKey(j, f.name, it)) ReadJson(*it, f.Get(v), path + "." + std::string(f.name));
        });
    } else if constexpr (detail::StringMap<U>) {
        if (!j.is_object()) detail::Fail(path, std::string("expected an object, found ") + j.type_name());
        // The map is collected aside and moved in at the end: earlier keys disappear, and an
        // exception leaves v as it was. Sequences below work the same way.
        U out{};
        for (auto it = j.begin(); it != j.end(); ++it) {
            typename U::mapped_type val = JsonDefault<typename U::mapped_type>::Make();
            ReadJson(it.value(), val, path + "." + it.key());
            out[it.key()] = std::move(val);
        }
        v = std::move(out);
    } else if constexpr (detail::IsSequence<U>::value) {
        if (!j.is_array()) detail::Fail(path, std::string("expected an array, found ") + j.type_name());
        U out{};
        std::size_t i = 0;
        for (const auto& e : j) {
            typename U::value_type val = JsonDefault<typename U::value_type>::Make();
            // The index becomes part of the path, so a bad x in the third element is reported as,
            // say, $.items[2].x.
            ReadJson(e, val, path + "[" + std::to_string(i++) + "]");
            out.push_back(std::move(val));
        }
        v = std::move(out);
    } else if constexpr (detail::IsStdArray<U>::value) {
        if (!j.is_array()) detail::Fail(path, std::string("expected an array, found ") + j.type_name());
        // A longer array is refused, while a shorter one is allowed and leaves the tail alone:
        // [1,2] read into four elements changes only the first two.
        if (j.size() > v.size()) detail::Fail(path, "array longer than " + std::to_string(v.size()));
        for (std::size_t i = 0; i < j.size(); ++i) ReadJson(j[i], v[i], path + "[" + std::to_string(i) + "]");
    } else {
        // Types with their own from_json report errors as library exceptions. Turning them into
        // JsonReadError gives callers one type to catch and adds the path.
        try {
            v = j.template get<U>();
        } catch (const nlohmann::json::exception& e) {
            detail::Fail(path, e.what());
        }
    }
}

// Field by name as JSON (exact name, or ignoring case when asked); none when
// the record has no such field.
template <Record T>
std::optional<Json> GetFieldJson(const T& obj, std::string_view name, bool ignoreCase = false) {
    // Stays empty unless VisitMember finds the field. A field that exists but holds an empty
    // optional gives a JSON null inside the result, so the two cases remain distinct.
    std::optional<Json> out;
    VisitMember(obj, name, ignoreCase, [&](const auto& m) { out = ToJsonValue(m); });
    return out;
}

// Sets a field by name from a JSON value (lenient, as ReadJson); false when the
// record has no such field; JsonReadError when the value does not convert.
template <Record T, class J>
bool SetFieldJson(T& obj, std::string_view name, const J& value, bool ignoreCase = false) {
    // The error path shows the name as the caller spelled it, which may differ in case from the
    // field's own when ignoreCase is set.
    return VisitMember(obj, name, ignoreCase, [&](auto& m) { ReadJson(value, m, "$." + std::string(name)); });
}

}  // namespace refl
