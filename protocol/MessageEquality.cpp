/*
 * Compares and hashes protobuf messages through reflection, so one implementation serves different
 * message types. MessageEquals walks the descriptor's fields, sends each to the repeated or the
 * singular comparison, recurses into nested messages and compares unknown fields last. MessageHash
 * makes the same walk and folds each value into a running seed. The two paths must change
 * together: whatever equality ignores, such as the relative order of different unknown field
 * numbers, must stay out of the hash as well.
 */
#include "protocol/MessageEquality.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>

namespace protocol {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;
using google::protobuf::UnknownField;
using google::protobuf::UnknownFieldSet;

// Unknown fields sorted by number; a stable sort keeps the order of values
// that share a number, which is what decoding such a field again would see.
std::vector<const UnknownField*> Ordered(const UnknownFieldSet& set) {
    // The pointers borrow from `set`, so the result is usable only while the set lives and is not
    // modified.
    std::vector<const UnknownField*> fields;
    fields.reserve(static_cast<std::size_t>(set.field_count()));
    for (int i = 0; i < set.field_count(); ++i) fields.push_back(&set.field(i));
    std::stable_sort(fields.begin(), fields.end(),
                     [](const UnknownField* x, const UnknownField* y) { return x->number() < y->number(); });
    return fields;
}

bool UnknownEquals(const UnknownFieldSet& a, const UnknownFieldSet& b);

// Number and wire type are compared first because a value accessor is valid only for the field's
// own type; after this check one switch on a's type serves both sides.
bool UnknownFieldEquals(const UnknownField& a, const UnknownField& b) {
    if (a.number() != b.number() || a.type() != b.type()) return false;
    switch (a.type()) {
        case UnknownField::TYPE_VARINT: return a.varint() == b.varint();
        case UnknownField::TYPE_FIXED32: return a.fixed32() == b.fixed32();
        case UnknownField::TYPE_FIXED64: return a.fixed64() == b.fixed64();
        case UnknownField::TYPE_LENGTH_DELIMITED: return a.length_delimited() == b.length_delimited();
        // Groups hold a whole set of their own, hence the mutual recursion and the forward
        // declaration of UnknownEquals.
        case UnknownField::TYPE_GROUP: return UnknownEquals(a.group(), b.group());
    }
    return false;
}

bool UnknownEquals(const UnknownFieldSet& a, const UnknownFieldSet& b) {
    // Equal counts let the loop below index both ordered lists with one bound. Fields numbered 5,
    // 3 match fields numbered 3, 5 after sorting, but two values 1, 2 under number 5 do not match
    // 2, 1.
    if (a.field_count() != b.field_count()) return false;
    const auto x = Ordered(a);
    const auto y = Ordered(b);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!UnknownFieldEquals(*x[i], *y[i])) return false;
    }
    return true;
}

// Expects `field` to belong to the type of both messages, which MessageEquals has established by
// comparing descriptors. Scalars are compared by value without asking for presence, so an unset
// field equals one set to its default.
bool SingularEquals(const Message& a, const Message& b, const FieldDescriptor* field) {
    const Reflection* ra = a.GetReflection();
    const Reflection* rb = b.GetReflection();
    switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32: return ra->GetInt32(a, field) == rb->GetInt32(b, field);
        case FieldDescriptor::CPPTYPE_INT64: return ra->GetInt64(a, field) == rb->GetInt64(b, field);
        case FieldDescriptor::CPPTYPE_UINT32: return ra->GetUInt32(a, field) == rb->GetUInt32(b, field);
        case FieldDescriptor::CPPTYPE_UINT64: return ra->GetUInt64(a, field) == rb->GetUInt64(b, field);
        // Floating-point values use plain ==: 0.0 equals -0.0, and a NaN equals nothing, itself
        // included.
        case FieldDescriptor::CPPTYPE_DOUBLE: return ra->GetDouble(a, field) == rb->GetDouble(b, field);
        case FieldDescriptor::CPPTYPE_FLOAT: return ra->GetFloat(a, field) == rb->GetFloat(b, field);
        case FieldDescriptor::CPPTYPE_BOOL: return ra->GetBool(a, field) == rb->GetBool(b, field);
        // The numeric value is read rather than an enum descriptor, so numbers that name no enum
        // member can still be compared.
        case FieldDescriptor::CPPTYPE_ENUM: return ra->GetEnumValue(a, field) == rb->GetEnumValue(b, field);
        case FieldDescriptor::CPPTYPE_STRING:
            return ra->GetStringReference(a, field, nullptr) == rb->GetStringReference(b, field, nullptr);
        case FieldDescriptor::CPPTYPE_MESSAGE: {
            // Presence counts for nested messages: an absent one differs from a present but empty
            // one. Contents are compared only when both sides have the field.
            const bool hasA = ra->HasField(a, field);
            if (hasA != rb->HasField(b, field)) return false;
            return !hasA || MessageEquals(ra->GetMessage(a, field), rb->GetMessage(b, field));
        }
    }
    return false;
}

bool RepeatedEquals(const Message& a, const Message& b, const FieldDescriptor* field) {
    const Reflection* ra = a.GetReflection();
    const Reflection* rb = b.GetReflection();
    // Checking the sizes first keeps index i valid for both lists. Order matters: [1, 2] and [2,
    // 1] differ at the first element.
    const int count = ra->FieldSize(a, field);
    if (count != rb->FieldSize(b, field)) return false;
    for (int i = 0; i < count; ++i) {
        // Starts as false so that a field type without a case below makes the lists unequal
        // instead of passing unnoticed.
        bool same = false;
        switch (field->cpp_type()) {
            case FieldDescriptor::CPPTYPE_INT32:
                same = ra->GetRepeatedInt32(a, field, i) == rb->GetRepeatedInt32(b, field, i); break;
            case FieldDescriptor::CPPTYPE_INT64:
                same = ra->GetRepeatedInt64(a, field, i) == rb->GetRepeatedInt64(b, field, i); break;
            case FieldDescriptor::CPPTYPE_UINT32:
                same = ra->GetRepeatedUInt32(a, field, i) == rb->GetRepeatedUInt32(b, field, i); break;
            case FieldDescriptor::CPPTYPE_UINT64:
                same = ra->GetRepeatedUInt64(a, field, i) == rb->GetRepeatedUInt64(b, field, i); break;
            case FieldDescriptor::CPPTYPE_DOUBLE:
                same = ra->GetRepeatedDouble(a, field, i) == rb->GetRepeatedDouble(b, field, i); break;
            case FieldDescriptor::CPPTYPE_FLOAT:
                same = ra->GetRepeatedFloat(a, field, i) == rb->GetRepeatedFloat(b, field, i); break;
            case FieldDescriptor::CPPTYPE_BOOL:
                same = ra->GetRepeatedBool(a, field, i) == rb->GetRepeatedBool(b, field, i); break;
            case FieldDescriptor::CPPTYPE_ENUM:
                same = ra->GetRepeatedEnumValue(a, field, i) == rb->GetRepeatedEnumValue(b, field, i); break;
            case FieldDescriptor::CPPTYPE_STRING: {
                // Reflection may write into a scratch string and return a reference to it, so each
                // side needs its own, alive until the comparison is done.
                std::string scratchA, scratchB;
                same = ra->GetRepeatedStringReference(a, field, i, &scratchA) ==
                       rb->GetRepeatedStringReference(b, field, i, &scratchB);
                break;
            }
            case FieldDescriptor::CPPTYPE_MESSAGE:
                same = MessageEquals(ra->GetRepeatedMessage(a, field, i), rb->GetRepeatedMessage(b, field, i));
                break;
        }
        if (!same) return false;
    }
    return true;
}

// Folds a value into the seed so that order matters, because the old seed is shifted and mixed in
// too. With seed 1, the shifts contribute 64 and 0, so the new seed is 1 ^ (value + constant +
// 64).
void Combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

std::size_t UnknownHash(const UnknownFieldSet& set) {
    std::size_t seed = 1;
    // Uses the same ordering as UnknownEquals; hashing in arrival order would give equal sets
    // different hashes.
    for (const UnknownField* field : Ordered(set)) {
        Combine(seed, static_cast<std::size_t>(field->number()));
        // The wire type is part of the hash as it is part of equality: a varint 7 and a fixed32 7
        // under one number are different fields.
        Combine(seed, static_cast<std::size_t>(field->type()));
        switch (field->type()) {
            case UnknownField::TYPE_VARINT: Combine(seed, std::hash<std::uint64_t>{}(field->varint())); break;
            case UnknownField::TYPE_FIXED32: Combine(seed, std::hash<std::uint32_t>{}(field->fixed32())); break;
            case UnknownField::TYPE_FIXED64: Combine(seed, std::hash<std::uint64_t>{}(field->fixed64())); break;
            case UnknownField::TYPE_LENGTH_DELIMITED:
                Combine(seed, std::hash<std::string>{}(field->length_delimited()));
                break;
            case UnknownField::TYPE_GROUP: Combine(seed, UnknownHash(field->group())); break;
        }
    }
    return seed;
}

// Hashes one value: an index of 0 or more picks an element of a repeated field, and a negative
// index reads a singular one. Reflection has separate getters for the two, so calling the wrong
// one for the field is an error.
std::size_t ValueHash(const Message& m, const FieldDescriptor* field, int index) {
    const Reflection* r = m.GetReflection();
    const bool rep = index >= 0;
    switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            return std::hash<std::int32_t>{}(rep ? r->GetRepeatedInt32(m, field, index) : r->GetInt32(m, field));
        case FieldDescriptor::CPPTYPE_INT64:
            return std::hash<std::int64_t>{}(rep ? r->GetRepeatedInt64(m, field, index) : r->GetInt64(m, field));
        case FieldDescriptor::CPPTYPE_UINT32:
            return std::hash<std::uint32_t>{}(rep ? r->GetRepeatedUInt32(m, field, index) : r->GetUInt32(m, field));
        case FieldDescriptor::CPPTYPE_UINT64:
            return std::hash<std::uint64_t>{}(rep ? r->GetRepeatedUInt64(m, field, index) : r->GetUInt64(m, field));
        case FieldDescriptor::CPPTYPE_DOUBLE:
            // The standard hash gives equal keys equal results, so 0.0 and -0.0 hash alike, as the
            // == in the comparison requires.
            return std::hash<double>{}(rep ? r->GetRepeatedDouble(m, field, index) : r->GetDouble(m, field));
        case FieldDescriptor::CPPTYPE_FLOAT:
            return std::hash<float>{}(rep ? r->GetRepeatedFloat(m, field, index) : r->GetFloat(m, field));
        case FieldDescriptor::CPPTYPE_BOOL:
            return std::hash<bool>{}(rep ? r->GetRepeatedBool(m, field, index) : r->GetBool(m, field));
        case FieldDescriptor::CPPTYPE_ENUM:
            return std::hash<int>{}(rep ? r->GetRepeatedEnumValue(m, field, index) : r->GetEnumValue(m, field));
        case FieldDescriptor::CPPTYPE_STRING: {
            // Declared outside the hash call because the returned reference may point into it.
            std::string scratch;
            return std::hash<std::string>{}(rep ? r->GetRepeatedStringReference(m, field, index, &scratch)
                                                : r->GetStringReference(m, field, &scratch));
        }
        case FieldDescriptor::CPPTYPE_MESSAGE:
            if (rep) return MessageHash(r->GetRepeatedMessage(m, field, index));
            // An absent nested message contributes 0, while a present one, even if empty,
            // contributes a hash seeded with its type name, in line with the presence check in
            // SingularEquals.
            return r->HasField(m, field) ? MessageHash(r->GetMessage(m, field)) : 0;
    }
    return 0;
}

}  // namespace

bool MessageEquals(const Message& a, const Message& b) {
    // Besides saving the walk, this makes a message holding a NaN equal to itself, though not to a
    // copy of itself.
    if (&a == &b) return true;
    const auto* descriptor = a.GetDescriptor();
    // Descriptors are compared by address. This must come before the field loop, since a field of
    // one type may not be read through the reflection of another.
    if (descriptor != b.GetDescriptor()) return false;
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor* field = descriptor->field(i);
        const bool same = field->is_repeated() ? RepeatedEquals(a, b, field) : SingularEquals(a, b, field);
        if (!same) return false;
    }
    return UnknownEquals(a.GetReflection()->GetUnknownFields(a), b.GetReflection()->GetUnknownFields(b));
}

std::size_t MessageHash(const Message& message) {
    const auto* descriptor = message.GetDescriptor();
    const Reflection* reflection = message.GetReflection();
    std::size_t seed = 1;
    // The type name goes in first, so empty messages of different types start from different
    // input.
    Combine(seed, std::hash<std::string>{}(descriptor->full_name()));
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor* field = descriptor->field(i);
        Combine(seed, static_cast<std::size_t>(field->number()));
        if (field->is_repeated()) {
            const int count = reflection->FieldSize(message, field);
            // The element count is hashed before the elements, so an empty list still contributes
            // and the boundary to the next field is marked.
            Combine(seed, static_cast<std::size_t>(count));
            for (int j = 0; j < count; ++j) Combine(seed, ValueHash(message, field, j));
        } else {
            Combine(seed, ValueHash(message, field, -1));
        }
    }
    const UnknownFieldSet& unknown = reflection->GetUnknownFields(message);
    // Skipping an empty set keeps to the equality rule, since equal messages either both have
    // unknown fields or both have none.
    if (!unknown.empty()) Combine(seed, UnknownHash(unknown));
    return seed;
}

}  // namespace protocol
