#pragma once
// Composite formatting: "{index[,alignment][:format]}" items take the values
// in order, "{{" and "}}" write single braces. Total on any input: a bad item
// (no index, an index past the last value, a lone brace, an alignment or
// index out of range) throws FormatError naming the position; nothing is read
// outside the text or the values.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "foundation/FormatArg.h"
#include "foundation/FormatError.h"

class CompositeFormat {
public:
    static std::string Format(std::string_view format, std::span<const FormatArg> args);
    static std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
        return Format(format, std::span<const FormatArg>(args.begin(), args.size()));
    }
};
