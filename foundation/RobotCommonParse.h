#pragma once
// The text-parsing members of RobotCommonHelper: key/value items, hexadecimal
// to bit texts, JSON with an error text instead of an exception, enumeration
// members by name, and the car-state texts of the on-board equipment into the
// origin-data records, value by value in the order of the record's fields.
#include <cctype>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/app/Log.h"
#include "foundation/CarGPSDataMod.h"
#include "foundation/CarGyroscopeDataMod.h"
#include "foundation/CarStateDataMod_One.h"
#include "foundation/CarStateDataMod_Three.h"
#include "foundation/CompositeFormat.h"
#include "foundation/JsonHelper.h"
#include "foundation/OrginDataKeyConfig.h"
#include "foundation/ReflectJson.h"
#include "foundation/RobotCommonLog.h"

class RobotCommonParse {
public:
    // True when `text` splits at `split` into exactly two pieces; `result` is
    // then the second piece trimmed (else the empty text).
    static bool TryParseItem(std::optional<std::string_view> text, char split, std::string& result);

    // Each hexadecimal digit as four bits ("A5" -> "10100101"); FormatError
    // for any other character.
    static std::string HexStrToBinaryStr(std::string_view hexString);

    // "type: message" of an error, the text the error-text members return.
    static std::string ErrorFullText(const std::exception& e);

    // Empty text on success, "Text Is Empty" for no text, else the error's message.
    template <class T>
    static std::string TryParseJson(std::optional<std::string_view> text, T& result) {
        result = refl::JsonDefault<T>::Make();
        if (!text || text->empty()) return "Text Is Empty";
        try {
            result = refl::FromJsonValue<T>(JsonHelper::Parse(*text));
            return "";
        } catch (const std::exception& e) {
            result = refl::JsonDefault<T>::Make();
            return e.what();
        }
    }

    // Empty text on success, else the error's full text.
    template <class T>
    static std::string TryParseJsonToObj(std::string_view content, T& JsonObj) {
        JsonObj = refl::JsonDefault<T>::Make();
        try {
            JsonObj = refl::FromJsonValue<T>(JsonHelper::Parse(content));
            return "";
        } catch (const std::exception& e) {
            JsonObj = refl::JsonDefault<T>::Make();
            return ErrorFullText(e);
        }
    }

    // Empty text on success (compact JSON in JsonObjStr), else the error's full text.
    template <class T>
    static std::string TryParseToJsonStr(const T& data, std::string& JsonObjStr) {
        JsonObjStr.clear();
        try {
            JsonObjStr = refl::ToJsonValue(data).dump();
            return "";
        } catch (const std::exception& e) {
            JsonObjStr.clear();
            return ErrorFullText(e);
        }
    }

    // T's field names in declaration order; none when T has no field or cannot be made.
    template <class T>
    static std::optional<std::vector<std::string>> GetPropertyInfoArray() {
        return PropertyNames<T>(true);
    }

    // The member named `name` in upper case (member names compare exactly), or
    // the member of a decimal value; T's default otherwise, logged as
    // "Varnok Error" + the error's full text.
    template <refl::Enum T>
    static T StrOptionsConvertToEnmu(std::optional<std::string_view> name) {
        std::string why;
        if (!name) {
            why = "std::invalid_argument: Value cannot be null. (name)";
        } else {
            std::string upper(*name);
            for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (auto v = refl::EnumParse<T>(upper)) return *v;
            why = "std::invalid_argument: Requested value '" + std::string(*name) + "' was not found in " +
                  std::string(refl::EnumFullName<T>()) + ".";
        }
        engine::Log::Info("Varnok Error" + why);
        return T{};
    }

    // Pairs key i with value i of `val` (blanks removed; split at "," with
    // empty values as "0", else one value per character; "002" for a key
    // without a value) and reads the pairs into a new T. None when T cannot
    // take the values.
    template <refl::Record T>
    static std::optional<T> TryParseStrToObj(const std::vector<std::string>* key, std::optional<std::string_view> val) {
        refl::Json pairs = refl::Json::object();
        try {
            if (!val) throw std::invalid_argument("Value cannot be null. (val)");
            if (!key) throw std::invalid_argument("Value cannot be null. (key)");
            std::string text;
            for (char c : *val)
                if (c != ' ') text += c;
            std::vector<std::string> pieces;
            if (text.find(',') != std::string::npos) {
                std::size_t start = 0;
                for (;;) {
                    const auto p = text.find(',', start);
                    std::string piece = text.substr(start, p == std::string::npos ? std::string::npos : p - start);
                    pieces.push_back(piece.empty() ? "0" : piece);
                    if (p == std::string::npos) break;
                    start = p + 1;
                }
            } else {
                for (char c : text) pieces.emplace_back(1, c);
            }
            for (std::size_t i = 0; i < key->size(); ++i) {
                const std::string& k = (*key)[i];
                if (pairs.contains(k)) throw std::invalid_argument("An item with the same key has already been added. Key: " + k);
                pairs[k] = i < pieces.size() ? pieces[i] : "002";
            }
        } catch (const std::exception&) {
            const FormatArg args[] = {std::string(refl::ShortName<T>()), key ? key->size() : 0,
                                      val ? std::string(*val) : std::string()};
            engine::Log::Error(CompositeFormat::Format(
                "VarnokTips: TryParseStrToObj Error [DataModName=]{0} [key count =]{1} [val=]{2}", args));
        }
        try {
            return refl::FromJsonValue<T>(pairs);
        } catch (const std::exception& e) {
            // The device's text goes in verbatim: its braces are not format items.
            RobotCommonLog::Trace("Func :TryParseStrToObj DIc TO ToJson Error dataStr={0} DataName={1} error Log={2}",
                                  LogType::Log, EscapeBraces(val ? *val : std::string_view{}),
                                  {std::string(refl::ShortName<T>()), ErrorFullText(e)});
            return std::nullopt;
        }
    }
    template <refl::Record T>
    static std::optional<T> TryParseStrToObj(const std::vector<std::string>& key, std::optional<std::string_view> val) {
        return TryParseStrToObj<T>(&key, val);
    }

    // A car-state text of the on-board equipment into one origin-data record:
    // with "," a state, gyroscope or GPS frame (by T), without it a
    // hexadecimal bit frame. True when `data` received a record.
    template <refl::Record T>
    static bool TryPaseComStrToOBJ(std::optional<std::string_view> dataStr, std::optional<T>& data) {
        data.reset();
        try {
            if (!dataStr) throw std::invalid_argument("Value cannot be null. (dataStr)");
            std::string text(*dataStr);
            if (text.find(',') != std::string::npos) {
                if constexpr (std::is_base_of_v<T, CarStateDataMod_One>) {
                    data = TryParseStrToObj<T>(Keys(OrginDataKeyConfig::CarStateOneStrArry()), text);
                } else if constexpr (std::is_base_of_v<T, CarGyroscopeDataMod>) {
                    data = TryParseStrToObj<T>(Keys(OrginDataKeyConfig::CarGyroscopeStrArry()), TrimEndCommas(text));
                } else if constexpr (std::is_base_of_v<T, CarGPSDataMod>) {
                    data = TryParseStrToObj<T>(Keys(OrginDataKeyConfig::CarGPSStrArry()), TrimEndCommas(text));
                } else {
                    return false;
                }
            } else {
                data = TryParseStrToObj<T>(Keys(OrginDataKeyConfig::CarStateThreeStrArry()), HexStrToBinaryStr(text));
            }
            return data.has_value();
        } catch (const std::exception&) {
            data.reset();
            RobotCommonLog::Error("VarnokTips: TryParseStrToObj Error [DataModName=]{0} [{dataStr =]1}",
                                  EscapeBraces(refl::ShortName<T>()), {dataStr ? std::string(*dataStr) : std::string()});
            return false;
        }
    }

    // Doubles every brace so that a text passes the formatter unchanged.
    static std::string EscapeBraces(std::string_view text);

protected:
    template <class T>
    static std::optional<std::vector<std::string>> PropertyNames(bool traceFailure) {
        try {
            T probe{};
            (void)probe;
            if constexpr (refl::Record<T>) {
                auto names = refl::FieldNames<T>();
                if (names.empty()) return std::nullopt;
                return names;
            } else {
                return std::nullopt;
            }
        } catch (const std::exception& e) {
            if (traceFailure)
                RobotCommonLog::Trace("Func :GetPropertyInfoArray Error ex{0}=", LogType::Log, e.what());
            return std::nullopt;
        }
    }

private:
    static const std::vector<std::string>& Keys(const OrginDataKeyConfig::KeyList& list) {
        if (!list) throw std::invalid_argument("Value cannot be null. (key)");
        return *list;
    }
    static std::string TrimEndCommas(std::string text) {
        while (!text.empty() && text.back() == ',') text.pop_back();
        return text;
    }
};
