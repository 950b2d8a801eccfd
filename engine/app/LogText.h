#pragma once
// Texts from outside (the service, the host, files) made safe to print or
// log: control characters become escapes, so a NUL never cuts a line, CR/LF
// never starts a forged one and ESC never reaches the terminal; a very long
// text is cut, with its full length stated.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Default cut of a shown or logged text ("log.maxTextBytes").
inline constexpr std::size_t kMaxShownTextBytes = 1024;

// "\n" "\r" "\t" "\0" as those escapes, other C0 controls, DEL, the C1
// controls (U+0080..U+009F) and bytes that are not UTF-8 as "\xHH". Every
// other character, Chinese included, stays as it is.
std::string EscapeControls(std::string_view text);

// At most `maxBytes` bytes of `text` (never splitting a UTF-8 character),
// then "... (N bytes)" with the full length when it was cut.
std::string CutText(std::string_view text, std::size_t maxBytes = kMaxShownTextBytes);

// The cut every log line gets; "log.maxTextBytes", set by the app at start.
void SetMaxShownTextBytes(std::size_t maxBytes);
std::size_t MaxShownTextBytes();

// Cut, then escaped: what a printed or logged text becomes.
std::string ShownText(std::string_view text, std::size_t maxBytes = kMaxShownTextBytes);

}  // namespace engine
