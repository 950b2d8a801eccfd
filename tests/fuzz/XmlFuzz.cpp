// The XML readers: the generic record reader (through JSON) and the patch
// service's version list. A refusal is an exception of the reader's own kind.
#include <stdexcept>

#include "content/BinarySerializeOpt.h"
#include "foundation/SerializeHelper.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    try {
        if (auto tree = SerializeHelper::XmlTextToJson(text, "fuzz.xml")) (void)JsonHelper::Dump(*tree);
    } catch (const std::runtime_error&) {
    }
    try {
        (void)BinarySerializeOpt::ServerInfoFromXml(text);
    } catch (const std::exception&) {  // its caller takes any std::exception
    }
    return 0;
}
