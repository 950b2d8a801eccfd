#pragma once
// The outcome of a protocol operation: a value, or an error that says what
// went wrong with which message.
#include <string>
#include <utility>
#include <variant>

namespace protocol {

enum class ErrorCode {
    TooShort,          // a frame below the minimum envelope size
    Malformed,         // bytes that do not decode as the message asked for
    UnnamedKind,       // a kind value that is no SmartDeviceType member
    NoInnerMessage,    // a kind that carries no inner message
    WrongMessageType,  // a message of another type than the kind carries
    TooLarge,          // a message too large to encode
};

struct ProtocolError {
    ErrorCode code;
    std::string text;
};

template <class T>
class Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(ProtocolError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool Ok() const { return state_.index() == 0; }
    explicit operator bool() const { return Ok(); }

    // Reading the value of a failed result throws std::bad_variant_access.
    T& Value() & { return std::get<0>(state_); }
    const T& Value() const& { return std::get<0>(state_); }
    T&& Value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }

    // Reading the error of a successful result throws std::bad_variant_access.
    const ProtocolError& Error() const { return std::get<1>(state_); }

private:
    std::variant<T, ProtocolError> state_;
};

}  // namespace protocol
