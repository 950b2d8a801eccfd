/*
 * Offers static shortcuts that hand their arguments unchanged to RobotCommonTools and
 * RobotCommonParse and return what those return. It holds no state, so behaviour is changed in
 * those two classes rather than here. The property list is the exception: it goes through the
 * private Names struct, which fixes an argument of its own.
 */
#pragma once
// CommonHelper repeats a few path helpers and the parsing members of
// RobotCommonHelper; its property list fails silently and its enumeration
// lookup logs through the levelled log.
#include "foundation/RobotCommonParse.h"
#include "foundation/RobotCommonTools.h"

class CommonHelper {
public:
    static std::string CombinePath(const std::string& path1, const std::string& path2) {
        return RobotCommonTools::CombinePath(path1, path2);
    }
    static std::string ProjectPath() { return RobotCommonTools::ProjectPath(); }
    template <class T>
    static engine::Routine FadeColor(T* target, engine::Color startColor, engine::Color endColor, float duration) {
        return RobotCommonTools::FadeColor(target, startColor, endColor, duration);
    }
    static bool TryParseItem(std::optional<std::string_view> text, char split, std::string& result) {
        return RobotCommonParse::TryParseItem(text, split, result);
    }
    static std::string HexStrToBinaryStr(std::string_view hexString) {
        return RobotCommonParse::HexStrToBinaryStr(hexString);
    }
    template <class T>
    static std::string TryParseJson(std::optional<std::string_view> text, T& result) {
        return RobotCommonParse::TryParseJson(text, result);
    }
    template <class T>
    static std::string TryParseJsonToObj(std::string_view content, T& JsonObj) {
        return RobotCommonParse::TryParseJsonToObj(content, JsonObj);
    }
    template <class T>
    static std::string TryParseToJsonStr(const T& data, std::string& JsonObjStr) {
        return RobotCommonParse::TryParseToJsonStr(data, JsonObjStr);
    }
    template <class T>
    static std::optional<std::vector<std::string>> GetPropertyInfoArray() {
        // Names is declared further down; this works because member function bodies are compiled
        // as if they stood after the whole class.
        return Names::template Of<T>();
    }
    // The constraint rejects a type that is not an enumeration at the call itself.
    template <refl::Enum T>
    static T StrOptionsConvertToEnmu(std::optional<std::string_view> name) {
        return RobotCommonParse::StrOptionsConvertToEnmu<T>(name);
    }

private:
    // Deriving from RobotCommonParse lets Of call PropertyNames as an inherited member, without
    // making CommonHelper itself a subclass.
    struct Names : RobotCommonParse {
        template <class T>
        static std::optional<std::vector<std::string>> Of() { return PropertyNames<T>(false); }
    };
};
