#pragma once
// Raised by the composite formatter and the number and date formatters for a
// malformed format text or a value the format cannot take.
#include <stdexcept>
#include <string>

class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string& message) : std::runtime_error(message) {}
};
