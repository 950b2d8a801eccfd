#pragma once
// Number arrays to and from little-endian bytes, sample-rate halving, base64
// texts, textures from base64 or files, and arrays as bracketed text. Every
// read of byte data is bounds-checked: sizes are unsigned and counted in
// 64 bits, and a count that does not fit raises instead of reading past the end.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/NumberFormat.h"

namespace engine {
class Texture;
class Texture2D;
}  // namespace engine

namespace qorvi::Util {

class ConvertUtil {
public:
    static std::vector<uint8_t> FloatArr2ByteArr(std::span<const float> datas);
    static std::vector<uint8_t> IntArr2ByteArr(std::span<const int32_t> datas);
    // An empty input gives one zero byte.
    static std::vector<uint8_t> ShortArr2ByteArr(std::span<const int16_t> datas);
    // n / 4 values; a trailing remainder of 1 to 3 bytes is ignored.
    static std::vector<float> ByteArr2FloatArr(std::span<const uint8_t> datas);
    // n / 4 values: the signed 16-bit value of bytes 4i and 4i+1 (4i+2, 4i+3 skipped).
    static std::vector<int32_t> ByteArr2IntArr(std::span<const uint8_t> datas);
    // n / 4 values: the first quarter of the input, sign-extended.
    static std::vector<int32_t> SbyteArr2IntArr(std::span<const int8_t> datas);
    // Every second sample (32 kHz to 16 kHz); an odd count raises std::out_of_range.
    static std::vector<float> Convert32To16K(std::span<const float> bytes);

    // UTF-8 bytes of the text in standard base64, and back (FormatError for
    // text that is not base64).
    static std::string StaringToBase64(std::string_view str);
    static std::string Base64ToString(std::string_view str);
    static std::string ToBase64(std::span<const uint8_t> bytes);
    static std::vector<uint8_t> FromBase64(std::string_view text);

    // A texture of the given size that then takes the decoded PNG or JPEG's
    // own size (left as created when the image does not decode).
    static std::shared_ptr<engine::Texture2D> Base64ToTexture2d(std::string_view base64Str, int width, int height);
    // The whole file in base64; std::runtime_error for a missing file.
    static std::string Texture2dToBase64(const std::string& texture2dPath);
    // A readable RGBA copy of any texture, through a temporary render target.
    static std::shared_ptr<engine::Texture2D> TextureToTexture2D(const engine::Texture& texture);

    // "[a,b,]" (a comma after every element; a null element adds only its
    // comma), "[]" when empty, "null" for no array. Floats use 7 significant
    // digits (0.5, 1E-06), doubles 15.
    template <class T>
    static std::string ArrToString(const std::vector<T>* arr) {
        if (!arr) return "null";
        std::string out = "[";
        for (const auto& e : *arr) {
            out += ElementText(e);
            out += ',';
        }
        out += ']';
        return out;
    }
    template <class T>
    static std::string ArrToString(const std::vector<T>& arr) { return ArrToString(&arr); }
    template <class T>
    static std::string ListToString(const std::vector<T>* list) { return ArrToString(list); }
    template <class T>
    static std::string ListToString(const std::vector<T>& list) { return ArrToString(&list); }

    template <class T>
    static std::string ElementText(const T& e) {
        if constexpr (std::is_same_v<T, float>) return NumberFormat::FloatText(e);
        else if constexpr (std::is_same_v<T, double>) return NumberFormat::DoubleText(e);
        else if constexpr (std::is_same_v<T, bool>) return e ? "True" : "False";
        else if constexpr (std::is_integral_v<T>) return std::to_string(e);
        else if constexpr (std::is_enum_v<T>) return std::to_string(static_cast<std::underlying_type_t<T>>(e));
        else if constexpr (std::is_convertible_v<const T&, std::string_view>) return std::string(std::string_view(e));
        else if constexpr (requires { e.has_value(); *e; }) return e ? ElementText(*e) : std::string();
        else if constexpr (requires { e.ToString(); }) return e.ToString();
        else return std::string(e);
    }
};

}  // namespace qorvi::Util
