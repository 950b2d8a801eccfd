#pragma once
// JSON reading and writing of records, vectors and lists, with the fixed date
// format "yyyy-MM-dd HH:mm:ss" for ToJsonStr. Records declare their fields
// with GS_RECORD (foundation/Reflection.h); maps of texts keep their own
// order (use an insertion-ordered map for insertion order).
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/EngineRecords.h"
#include "foundation/ReflectJson.h"

class JsonHelper {
public:
    // Compact JSON with dates as "yyyy-MM-dd HH:mm:ss".
    template <class T>
    static std::string ToJsonStr(const T& obj) { return ToJson(obj, "yyyy-MM-dd HH:mm:ss"); }

    // Compact JSON with dates in the given pattern.
    template <class T>
    static std::string ToJson(const T& obj, std::string_view datetimeformats) {
        refl::JsonOptions o;
        o.dateFormat = std::string(datetimeformats);
        return Dump(refl::ToJsonValue(obj, o));
    }

    // Compact JSON with ISO 8601 dates. (A text argument is read instead: see below.)
    template <class T>
        requires(!std::is_convertible_v<const T&, std::string_view> &&
                 !std::is_same_v<T, std::optional<std::string_view>> && !std::is_same_v<T, std::nullopt_t>)
    static std::string ToJson(const T& obj) {
        return Dump(refl::ToJsonValue(obj));
    }

    // The text read without a target type; none for no text. Malformed text
    // raises the reader's error.
    static std::optional<refl::Json> ToJson(std::optional<std::string_view> Json);
    static std::optional<refl::Json> ToJson(const char* Json) {
        return ToJson(Json ? std::optional<std::string_view>(Json) : std::nullopt);
    }
    static std::optional<refl::Json> ToJson(const std::string& Json) { return ToJson(std::optional<std::string_view>(Json)); }

    // The text read into T; T's empty value for no text (a null record
    // holder, zero vectors, an all-zero quaternion). Malformed text raises
    // nlohmann::json::parse_error, a value T cannot take refl::JsonReadError.
    template <class T>
    static T ToObject(std::optional<std::string_view> Json) {
        if (!Json) return refl::JsonDefault<T>::Make();
        return refl::FromJsonValue<T>(Parse(*Json));
    }

    // The text read as an array of T; none for no text.
    template <class T>
    static std::optional<std::vector<T>> ToList(std::optional<std::string_view> Json) {
        if (!Json) return std::nullopt;
        return refl::FromJsonValue<std::vector<T>>(Parse(*Json));
    }

    // The one parse of every reader above: nlohmann::json::parse_error for
    // malformed text, refl::JsonReadError for text nested deeper than
    // engine::kMaxJsonDepth (later copies and writes recurse per level).
    static refl::Json Parse(std::string_view Json);

    // A trimmed text that is bracketed by {} or [], nests no deeper than
    // engine::kMaxJsonDepth and parses as JSON.
    static bool IsValidJson(std::string_view strInput);

    // The text read as an object after every "&nbsp;" is removed; an empty
    // object when the text is not valid JSON. A JSON array raises
    // refl::JsonReadError (it is not an object).
    static refl::Json ToJObject(std::string_view Json);

    // The shared compact writer (UTF-8 kept as is, invalid UTF-8 replaced).
    static std::string Dump(const refl::Json& j);
};
