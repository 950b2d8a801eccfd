#pragma once
// Value equality and hashing for messages of the schema.
#include <cstddef>

namespace google::protobuf { class Message; }

namespace protocol {

// Messages of different types are never equal (and comparing them is safe).
// Messages of one type are equal when every field is: texts and bytes by
// content, numbers and flags by value, lists element by element in order;
// then their unknown fields, taken in field-number order (the order of
// appearance within one number kept), must match in number, wire type and
// value.
bool MessageEquals(const google::protobuf::Message& a, const google::protobuf::Message& b);

// Consistent with MessageEquals: equal messages hash alike.
std::size_t MessageHash(const google::protobuf::Message& message);

// For unordered containers keyed by messages (pointers or references).
struct MessageEqual {
    bool operator()(const google::protobuf::Message& a, const google::protobuf::Message& b) const {
        return MessageEquals(a, b);
    }
    bool operator()(const google::protobuf::Message* a, const google::protobuf::Message* b) const {
        return MessageEquals(*a, *b);
    }
};

struct MessageHasher {
    std::size_t operator()(const google::protobuf::Message& message) const { return MessageHash(message); }
    std::size_t operator()(const google::protobuf::Message* message) const { return MessageHash(*message); }
};

}  // namespace protocol
