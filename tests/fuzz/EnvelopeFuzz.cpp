// A frame from the device service: the envelope, then the dispatcher with
// every handler, on a screen that has not built its map (the state a frame
// can arrive in at any time).
#include "engine/app/Log.h"
#include "net/MessageFactory.h"
#include "protocol/TwinkleEnvelope.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::SetStderr(false);
        return true;
    }();
    (void)quiet;
    const std::string frame(fuzz::Text(data, size));
    (void)protocol::Unwrap(frame);
    // As the program takes a frame: queued, then handled with the rest of the
    // frame's (a frame that fails is logged there, not thrown out).
    MessageFactory::OnMessage(frame);
    MessageFactory::DrainQueue();
    return 0;
}
