#pragma once
// A look at one length-delimited field of serialised bytes without decoding
// them: for hints taken ahead of a decode (which device a motion sample is
// for, so its listener can be fetched into cache while the sample decodes).
// Never a substitute for the decode: it stops at the first thing it does not
// plainly understand and then finds nothing.
#include <cstdint>
#include <string_view>

namespace protocol {

// The bytes of the first occurrence of length-delimited field `field` among
// the first few fields of `message`; empty when absent, not length-delimited,
// or when the bytes before it do not read as plain fields.
std::string_view PeekField(std::string_view message, std::uint32_t field);

}  // namespace protocol
