#pragma once
// Reading values of records by name through their declared fields, and a
// type's named class-wide values (see foundation/Reflection.h).
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/Log.h"
#include "foundation/EngineRecords.h"
#include "foundation/ReflectJson.h"

namespace qorvi::Util {

class ReflectUtil {
public:
    // The named value of T (exact name); none when T has no such value.
    template <refl::HasStaticProperties T>
    static std::optional<T> GetStaticProperty(std::string_view field) {
        for (const auto& p : GsReflStatics(static_cast<T*>(nullptr)))
            if (p.name == field) return p.value;
        return std::nullopt;
    }

    // The first field of info's record whose name equals `field` ignoring
    // case; none for no object. No such field: logged as an error and raised
    // (std::invalid_argument).
    template <refl::Record T>
    static std::optional<refl::Json> GetPropertyValue(const T* info, std::string_view field) {
        if (!info) return std::nullopt;
        if (auto v = refl::GetFieldJson(*info, field, true)) return v;
        const std::string what = "ReflectUtil.GetPropertyValue: " + std::string(refl::FullName<T>()) +
                                 " has no property \"" + std::string(field) + "\"";
        engine::Log::Error(what);
        throw std::invalid_argument(what);
    }
    template <refl::Record T>
    static std::optional<refl::Json> GetPropertyValue(const T& info, std::string_view field) {
        return GetPropertyValue(&info, field);
    }

    // The names of all fields of the object's record, in order.
    template <refl::Record T>
    static std::vector<std::string> GetProperties(const T&) { return refl::FieldNames<T>(); }
};

}  // namespace qorvi::Util
