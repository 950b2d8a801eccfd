#pragma once
// Names of a C++ type as the singleton bases use them: the full name with
// "." between namespaces ("qorvi.Util.TimerDriver") and the short name
// without namespaces ("TimerDriver"), from the compiler's type information.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace qorvi::Common::detail {

inline std::string DemangledName(const std::type_info& info) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status), std::free);
    std::string text = status == 0 && name ? name.get() : info.name();
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "::") == 0) {
            out += '.';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

template <class T>
const std::string& FullTypeName() {
    static const std::string name = DemangledName(typeid(T));
    return name;
}

template <class T>
const std::string& ShortTypeName() {
    static const std::string name = [] {
        const std::string& full = FullTypeName<T>();
        size_t dot = full.find_last_of('.');
        return dot == std::string::npos ? full : full.substr(dot + 1);
    }();
    return name;
}

}  // namespace qorvi::Common::detail
