// The host's stdin line reader: any line is a message or a reasoned refusal,
// a message written back reads again, and its log form is one printable line.
#include "engine/app/LogText.h"
#include "engine/host/HostMessage.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line = fuzz::Text(data, size);
    std::string error;
    auto message = engine::ParseHostLine(line, &error);
    FUZZ_CHECK(message.has_value() || !error.empty(), line);
    if (message) {
        FUZZ_CHECK(!message->object.empty() && !message->method.empty(), line);
        FUZZ_CHECK(engine::ParseHostLine(engine::HostMessageLine(*message)).has_value(), line);
    }
    const std::string shown = engine::ShownText(line);
    for (char c : shown) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, line);
    return 0;
}
