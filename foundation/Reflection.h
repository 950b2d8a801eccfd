#pragma once
// Hand-written reflection: names of types, ordered field lists of records,
// member tables of enumerations, and a static factory registry. See
// foundation/README-reflection.md for how to declare a record or enumeration.
//
//   struct AudioStatus {
//       std::string status;
//       GS_RECORD(AudioStatus, "AudioStatus", status)
//   };
//   enum class GearsType { None = 0, FirstGear = 1 };
//   GS_ENUM(GearsType, "GearsType", None, FirstGear)
#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// ---- preprocessor loop (up to 256 items) ----
#define GS_REFL_PARENS ()
#define GS_REFL_EXPAND(...) GS_REFL_EXPAND4(GS_REFL_EXPAND4(GS_REFL_EXPAND4(GS_REFL_EXPAND4(__VA_ARGS__))))
#define GS_REFL_EXPAND4(...) GS_REFL_EXPAND3(GS_REFL_EXPAND3(GS_REFL_EXPAND3(GS_REFL_EXPAND3(__VA_ARGS__))))
#define GS_REFL_EXPAND3(...) GS_REFL_EXPAND2(GS_REFL_EXPAND2(GS_REFL_EXPAND2(GS_REFL_EXPAND2(__VA_ARGS__))))
#define GS_REFL_EXPAND2(...) GS_REFL_EXPAND1(GS_REFL_EXPAND1(GS_REFL_EXPAND1(GS_REFL_EXPAND1(__VA_ARGS__))))
#define GS_REFL_EXPAND1(...) __VA_ARGS__
// macro(ctx, item) for each item, separated by commas.
#define GS_REFL_FOR_EACH(macro, ctx, ...) \
    __VA_OPT__(GS_REFL_EXPAND(GS_REFL_FOR_EACH_HELPER(macro, ctx, __VA_ARGS__)))
#define GS_REFL_FOR_EACH_HELPER(macro, ctx, a1, ...) \
    macro(ctx, a1) __VA_OPT__(, GS_REFL_FOR_EACH_AGAIN GS_REFL_PARENS(macro, ctx, __VA_ARGS__))
#define GS_REFL_FOR_EACH_AGAIN() GS_REFL_FOR_EACH_HELPER

#define GS_REFL_FIELD(Type, m) ::refl::MakeField(#m, &Type::m)
#define GS_REFL_ENUM_MEMBER(Type, m) ::refl::EnumMember<Type>{#m, Type::m}

// Inside a record: its full name ("com.qorvi.Util.X", nested "Outer+Inner")
// and its fields in declaration order.
#define GS_RECORD(Type, FullName, ...)                                                         \
    friend constexpr auto GsReflRecord(Type*) {                                                \
        return ::refl::MakeRecordTable(FullName, std::make_tuple(GS_REFL_FOR_EACH(GS_REFL_FIELD, Type, __VA_ARGS__))); \
    }
// The same for a type that cannot be edited: write it in the type's own namespace.
#define GS_RECORD_EXTERNAL(Type, FullName, ...)                                                \
    constexpr auto GsReflRecord(Type*) {                                                       \
        return ::refl::MakeRecordTable(FullName, std::make_tuple(GS_REFL_FOR_EACH(GS_REFL_FIELD, Type, __VA_ARGS__))); \
    }
// Inside a record, with fields spelled out: GS_FIELD(member) or
// GS_FIELD_AS(member, "Name") for a name that differs from the member's.
#define GS_RECORD_WITH(Type, FullName, ...)                                                    \
    friend constexpr auto GsReflRecord(Type*) {                                                \
        using ReflSelf = Type;                                                                 \
        return ::refl::MakeRecordTable(FullName, std::make_tuple(__VA_ARGS__));                \
    }
#define GS_FIELD(m) ::refl::MakeField(#m, &ReflSelf::m)
#define GS_FIELD_AS(m, name) ::refl::MakeField(name, &ReflSelf::m)
// Inside a record: allows the binary serialiser to write it.
#define GS_BINARY_SERIALIZABLE static constexpr bool ReflBinarySerializable = true;

// An enumeration's full name and members in declaration order. GS_ENUM goes in
// the enumeration's namespace, GS_ENUM_IN_CLASS inside the class that holds it.
#define GS_ENUM(Type, FullName, ...)                                                           \
    constexpr auto GsReflEnum(Type*) {                                                         \
        return ::refl::MakeEnumTable<Type>(FullName, std::to_array<::refl::EnumMember<Type>>(  \
            {GS_REFL_FOR_EACH(GS_REFL_ENUM_MEMBER, Type, __VA_ARGS__)}));                      \
    }
#define GS_ENUM_IN_CLASS(Type, FullName, ...) friend GS_ENUM(Type, FullName, __VA_ARGS__)

namespace refl {

// ---- names ----

// The part after the last "." or "+" of a full name.
constexpr std::string_view ShortNameOf(std::string_view fullName) {
    const auto p = fullName.find_last_of(".+");
    return p == std::string_view::npos ? fullName : fullName.substr(p + 1);
}

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// ---- records ----

template <class C, class M>
struct Field {
    using Class = C;
    using Type = M;
    std::string_view name;
    M C::*member;
    constexpr const M& Get(const C& c) const { return c.*member; }
    constexpr M& Get(C& c) const { return c.*member; }
};

template <class C, class M>
constexpr Field<C, M> MakeField(std::string_view name, M C::*member) { return {name, member}; }

template <class Tuple>
struct RecordTable {
    std::string_view fullName;
    Tuple fields;
};

template <class Tuple>
constexpr RecordTable<Tuple> MakeRecordTable(std::string_view fullName, Tuple fields) {
    return {fullName, fields};
}

template <class T>
concept Record = requires { GsReflRecord(static_cast<std::remove_cvref_t<T>*>(nullptr)); };

template <Record T>
constexpr auto RecordOf() { return GsReflRecord(static_cast<T*>(nullptr)); }

template <Record T>
constexpr std::string_view FullName() { return RecordOf<T>().fullName; }
template <Record T>
constexpr std::string_view ShortName() { return ShortNameOf(FullName<T>()); }

template <Record T>
constexpr std::size_t FieldCount() { return std::tuple_size_v<decltype(RecordOf<T>().fields)>; }

// fn(field) for every field of T, in order; field.name, field.Get(obj).
template <Record T, class Fn>
constexpr void ForEachField(Fn&& fn) {
    std::apply([&](const auto&... f) { (fn(f), ...); }, RecordOf<T>().fields);
}

// fn(name, member) for every field of obj, in order.
template <Record T, class Fn>
void ForEachMember(T& obj, Fn&& fn) {
    ForEachField<std::remove_const_t<T>>([&](const auto& f) { fn(f.name, f.Get(obj)); });
}

template <Record T>
std::vector<std::string> FieldNames() {
    std::vector<std::string> names;
    names.reserve(FieldCount<T>());
    ForEachField<T>([&](const auto& f) { names.emplace_back(f.name); });
    return names;
}

// fn(member) for the first field named `name` (exact, or ignoring case when
// asked); false when T has no such field.
template <Record T, class Fn>
bool VisitMember(T& obj, std::string_view name, bool ignoreCase, Fn&& fn) {
    bool found = false;
    ForEachField<std::remove_const_t<T>>([&](const auto& f) {
        if (!found && (f.name == name || (ignoreCase && EqualsIgnoreCase(f.name, name)))) {
            found = true;
            fn(f.Get(obj));
        }
    });
    return found;
}

template <class T>
constexpr bool IsBinarySerializable() {
    if constexpr (requires { T::ReflBinarySerializable; }) return T::ReflBinarySerializable;
    else return false;
}

// ---- enumerations ----

template <class E>
struct EnumMember {
    std::string_view name;
    E value;
};

template <class E, std::size_t N>
struct EnumTable {
    std::string_view fullName;
    std::array<EnumMember<E>, N> members;
};

template <class E, std::size_t N>
constexpr EnumTable<E, N> MakeEnumTable(std::string_view fullName, std::array<EnumMember<E>, N> members) {
    return {fullName, members};
}

template <class E>
concept Enum = std::is_enum_v<E> && requires { GsReflEnum(static_cast<E*>(nullptr)); };

template <Enum E>
constexpr auto EnumOf() { return GsReflEnum(static_cast<E*>(nullptr)); }

template <Enum E>
constexpr std::string_view EnumFullName() { return EnumOf<E>().fullName; }
template <Enum E>
constexpr std::string_view EnumShortName() { return ShortNameOf(EnumFullName<E>()); }

// The member's name; none for a value that no member has.
template <Enum E>
constexpr std::optional<std::string_view> EnumName(E value) {
    for (const auto& m : EnumOf<E>().members)
        if (m.value == value) return m.name;
    return std::nullopt;
}

// The member's name, or the decimal value when no member has it.
template <Enum E>
std::string EnumToString(E value) {
    if (auto n = EnumName(value)) return std::string(*n);
    return std::to_string(static_cast<long long>(static_cast<std::underlying_type_t<E>>(value)));
}

// Event-bus key of a value: full type name, "_", member name.
template <Enum E>
std::string EnumKey(E value) {
    return std::string(EnumFullName<E>()) + "_" + EnumToString(value);
}

// A member by name (exact, or ignoring case), or by a decimal value that fits
// the underlying type (blanks around it allowed); none otherwise.
template <Enum E>
std::optional<E> EnumParse(std::string_view text, bool ignoreCase = false) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    for (const auto& m : EnumOf<E>().members)
        if (m.name == text || (ignoreCase && EqualsIgnoreCase(m.name, text))) return m.value;
    using U = std::underlying_type_t<E>;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') { negative = text[0] == '-'; i = 1; }
    if (i >= text.size()) return std::nullopt;
    unsigned long long magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        if (magnitude > (~0ull - 9) / 10) return std::nullopt;
        magnitude = magnitude * 10 + static_cast<unsigned>(text[i] - '0');
    }
    if constexpr (std::is_signed_v<U>) {
        const auto limit = static_cast<unsigned long long>(std::numeric_limits<U>::max());
        if (magnitude > limit + (negative ? 1 : 0)) return std::nullopt;
        const long long v = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
        return static_cast<E>(static_cast<U>(v));
    } else {
        if (negative && magnitude != 0) return std::nullopt;
        if (magnitude > static_cast<unsigned long long>(std::numeric_limits<U>::max())) return std::nullopt;
        return static_cast<E>(static_cast<U>(magnitude));
    }
}

template <Enum E>
constexpr std::size_t EnumCount() { return EnumOf<E>().members.size(); }

// ---- class-wide named values (a type's static properties) ----

template <class T>
struct StaticProperty {
    std::string_view name;
    T value;
};

// Declared as `GsReflStatics(T*)` returning a range of StaticProperty<T>, in T's namespace.
template <class T>
concept HasStaticProperties = requires { GsReflStatics(static_cast<T*>(nullptr)); };

// ---- factory: objects created from a type name, for registered types only ----

template <class Base>
class Factory {
public:
    using Creator = std::function<std::unique_ptr<Base>()>;

    static void Register(std::string name, Creator creator) {
        std::lock_guard lock(Mutex());
        Map()[std::move(name)] = std::move(creator);
    }
    // Under the record's full name and its short name.
    template <class T>
    static void Register() {
        auto make = [] { return std::unique_ptr<Base>(std::make_unique<T>()); };
        if constexpr (Record<T>) {
            Register(std::string(FullName<T>()), make);
            Register(std::string(ShortName<T>()), make);
        }
    }
    // Null for a name that nobody registered.
    static std::unique_ptr<Base> Create(std::string_view name) {
        Creator c;
        {
            std::lock_guard lock(Mutex());
            auto it = Map().find(std::string(name));
            if (it == Map().end()) return nullptr;
            c = it->second;
        }
        return c();
    }
    static bool Has(std::string_view name) {
        std::lock_guard lock(Mutex());
        return Map().count(std::string(name)) > 0;
    }

private:
    static std::map<std::string, Creator>& Map() { static std::map<std::string, Creator> m; return m; }
    static std::mutex& Mutex() { static std::mutex m; return m; }
};

}  // namespace refl
