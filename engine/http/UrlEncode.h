#pragma once
// Percent-encoding of one query or form value. Unreserved characters
// (A-Z a-z 0-9 - . _ ~) stay as they are; every other byte becomes %XX.
#include <string>
#include <string_view>

namespace engine {

std::string UrlEncode(std::string_view value);

}  // namespace engine
