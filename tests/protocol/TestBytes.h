/*
 * Turns spaced hex text into raw bytes and back, so that wire tests can state encodings readably
 * and compare them in the same form. Bytes and Hex are inverses for well-formed input, and Varint
 * builds the base-128 numbers used for tags and lengths. A scope guard mutes the engine's stderr
 * log where a test provokes complaints.
 */
#pragma once
// Byte-string helpers for wire vectors: "8A 02 01 41" <-> bytes.
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/app/Log.h"

namespace prototest {

// Keeps expected library complaints off the test output while in scope.
struct QuietLog {
    QuietLog() { engine::Log::SetStderr(false); }
    // Switches stderr on regardless of its earlier state, so an inner guard would end the silence
    // of an outer one.
    ~QuietLog() { engine::Log::SetStderr(true); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;
};

inline std::string Bytes(std::string_view hex) {
    std::string out;
    // Holds the first digit of a pair; -1 means none is waiting.
    int high = -1;
    for (char c : hex) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        // Anything that isn't a hex digit is skipped, so spaces are optional. A single digit left
        // at the end is dropped.
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

inline std::string Hex(std::string_view bytes) {
    std::string out;
    char buffer[4];
    // Read as unsigned, because a negative char would be sign-extended and 8A would print as
    // FFFFFF8A.
    for (unsigned char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X", c);
        if (!out.empty()) out.push_back(' ');
        out += buffer;
    }
    return out;
}

inline std::string Varint(unsigned long long value) {
    std::string out;
    // The body runs at least once, so 0 gives the single byte 00. For 300, the low seven bits 2C
    // get the continuation bit and become AC, then 02 follows.
    do {
        unsigned char b = value & 0x7F;
        value >>= 7;
        if (value) b |= 0x80;
        out.push_back(static_cast<char>(b));
    } while (value);
    return out;
}

}  // namespace prototest
