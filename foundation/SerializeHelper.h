#pragma once
// Records to JSON, XML or binary files and back. Every file is replaced
// whole through a temporary file in the same folder and a rename, so a crash
// never leaves a half-written or emptied file. XML is read without any DTD or
// entity processing.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/app/Log.h"
#include "foundation/JsonHelper.h"
#include "foundation/ReflectJson.h"

class SerializeHelper {
public:
    // Compact JSON (ISO 8601 dates). A map of texts becomes one flat object.
    template <class T>
    static std::string ToJson(const T& obj) { return JsonHelper::Dump(refl::ToJsonValue(obj)); }

    // nlohmann::json::parse_error for malformed text, refl::JsonReadError for a value T cannot take
    // or text nested deeper than engine::kMaxJsonDepth.
    template <class T>
    static T FromJson(std::string_view json) {
        return refl::FromJsonValue<T>(JsonHelper::Parse(json));
    }

    // Writes ToJson(obj) to `path` (UTF-8) and returns it; std::runtime_error when it cannot.
    template <class T>
    static std::string SaveJson(const T& obj, const std::string& path) {
        std::string text = ToJson(obj);
        WriteFile(path, text, "SaveJson");
        return text;
    }

    // std::runtime_error for a missing file, then as FromJson.
    template <class T>
    static T LoadJson(const std::string& path) { return FromJson<T>(ReadText(path)); }

    // XML for a path ending in ".xml" (exact case), JSON otherwise; none, with
    // an error line, when no file is there.
    template <class T>
    static std::optional<T> LoadSerilized(const std::string& path) {
        if (!FileExists(path)) {
            engine::Log::Error("序列化路径有误： " + path + "，请检查改路径");
            return std::nullopt;
        }
        if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".xml") == 0) return DeserializeXML<T>(path);
        return LoadJson<T>(path);
    }

    // None with a warning for an empty path or an empty document; a missing
    // file or malformed XML raises std::runtime_error.
    template <class T>
    static std::optional<T> DeserializeXML(const std::string& path) {
        if (path.empty()) {
            engine::Log::Warning("DeserializeBinary Without Valid Path.");
            return std::nullopt;
        }
        std::optional<refl::Json> tree = XmlFileToJson(path);
        if (!tree) {
            engine::Log::Warning("DeserializeBinary Failed:" + path);
            return std::nullopt;
        }
        return refl::FromJsonValue<T>(*tree);
    }

    // False with a warning for an empty path or a null object; a write
    // failure raises std::runtime_error.
    template <class T>
    static bool SerializeXML(const std::string& path, const T& obj) {
        if (path.empty()) {
            engine::Log::Warning("SerializeBinary Without Valid Path.");
            return false;
        }
        if constexpr (IsPointerLike<T>()) {
            if (!obj) {
                engine::Log::Warning("SerializeBinary obj is Null.");
                return false;
            }
            return SerializeXML(path, *obj);
        } else {
            WriteFile(path, JsonToXml(refl::ToJsonValue(obj), RootName<T>()), "SerializeXML");
            return true;
        }
    }

    // Only records marked GS_BINARY_SERIALIZABLE are written. Every failure is
    // caught: an error line "此类无法转换成二进制 <type>,<reason>" and false.
    template <class T>
    static bool BinarySerilize(const std::string& path, const T& obj) {
        try {
            if constexpr (IsPointerLike<T>()) {
                if (!obj) throw std::invalid_argument("Value cannot be null. (obj)");
                return BinarySerilize(path, *obj);
            } else {
                if constexpr (!refl::IsBinarySerializable<T>())
                    throw std::runtime_error("Type '" + std::string(TypeName<T>()) + "' is not marked as serializable.");
                WriteFile(path, BinaryImage(TypeName<T>(), refl::ToJsonValue(obj)), "BinarySerilize");
                return true;
            }
        } catch (const std::exception& e) {
            engine::Log::Error("此类无法转换成二进制 " + std::string(TypeName<T>()) + "," + e.what());
            return false;
        }
    }

    // Shared pieces (also for tests).
    static bool FileExists(const std::string& path);
    // Whole file as UTF-8: a UTF-8 mark is dropped, UTF-16 with a mark is converted.
    static std::string ReadText(const std::string& path);
    static void WriteFile(const std::string& path, std::string_view bytes, const char* step);
    static std::string JsonToXml(const refl::Json& tree, std::string_view rootName);
    // Elements nested deeper than this are refused (std::runtime_error).
    static constexpr int kMaxXmlDepth = 256;
    static std::optional<refl::Json> XmlFileToJson(const std::string& path);
    // The same for a text; `path` names it in errors.
    static std::optional<refl::Json> XmlTextToJson(std::string_view text, const std::string& path);
    static std::string BinaryImage(std::string_view typeName, const refl::Json& tree);

private:
    template <class T>
    static constexpr bool IsPointerLike() {
        return std::is_pointer_v<T> || refl::detail::IsSmartPtr<T>::value || refl::detail::IsOptional<T>::value;
    }
    template <class T>
    static std::string_view TypeName() {
        using U = std::remove_cvref_t<std::remove_pointer_t<T>>;
        if constexpr (refl::Record<U>) return refl::FullName<U>();
        else return "value";
    }
    template <class T>
    static std::string RootName() {
        if constexpr (refl::Record<T>) return std::string(refl::ShortName<T>());
        else return "Value";
    }
};
