/*
 * Renders a message as one line of JSON for logging, with selected content removed. DiagnosticJson
 * first asks NeedsScrub whether the tree holds such content; only then does it copy the message,
 * let Scrub clear the copy, and collect payload sizes from the original. The sizes are appended to
 * the finished JSON text, because a cleared field no longer prints.
 */
#include "protocol/MessageText.h"

#include <memory>
#include <utility>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

#include "protocol/ProtobufLog.h"

namespace protocol {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Matches by exact, case-sensitive field name and only for string fields. A credential field under
// another name has to be added here, and NeedsScrub and Scrub then both follow.
bool IsCredential(const FieldDescriptor* field) {
    return field->type() == FieldDescriptor::TYPE_STRING &&
           (field->name() == "ipPassword" || field->name() == "token");
}

bool IsBytes(const FieldDescriptor* field) { return field->type() == FieldDescriptor::TYPE_BYTES; }

// True when the tree holds a non-empty credential or bytes value.
bool NeedsScrub(const Message& message) {
    const Reflection* reflection = message.GetReflection();
    const auto* descriptor = message.GetDescriptor();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor* field = descriptor->field(i);
        if (field->is_repeated()) {
            const int count = reflection->FieldSize(message, field);
            if (count == 0) continue;
            if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
                for (int j = 0; j < count; ++j) {
                    if (NeedsScrub(reflection->GetRepeatedMessage(message, field, j))) return true;
                }
            } else if (IsBytes(field) || IsCredential(field)) {
                // A non-empty list counts even if its elements are empty strings; the only cost is
                // a copy.
                return true;
            }
        } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            if (reflection->HasField(message, field) &&
                NeedsScrub(reflection->GetMessage(message, field))) {
                return true;
            }
        } else if ((IsBytes(field) || IsCredential(field)) &&
                   !reflection->GetStringReference(message, field, nullptr).empty()) {
            return true;
        }
    }
    return false;
}

// Clears fields in place, so it must be given a copy. Its choice of fields has to match
// NeedsScrub, or content would be printed without a scrub.
void Scrub(Message& message) {
    const Reflection* reflection = message.GetReflection();
    const auto* descriptor = message.GetDescriptor();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor* field = descriptor->field(i);
        if (IsBytes(field) || IsCredential(field)) {
            reflection->ClearField(&message, field);
        } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            if (field->is_repeated()) {
                const int count = reflection->FieldSize(message, field);
                for (int j = 0; j < count; ++j) Scrub(*reflection->MutableRepeatedMessage(&message, field, j));
            } else if (reflection->HasField(message, field)) {
                // The HasField check matters because MutableMessage would create an absent nested
                // message, which would then show up in the output.
                Scrub(*reflection->MutableMessage(&message, field));
            }
        }
    }
}

// Names and sizes of the non-empty singular bytes fields at the top level.
std::vector<std::pair<std::string, std::size_t>> BytesSizes(const Message& message) {
    std::vector<std::pair<std::string, std::size_t>> sizes;
    const Reflection* reflection = message.GetReflection();
    const auto* descriptor = message.GetDescriptor();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor* field = descriptor->field(i);
        if (!IsBytes(field) || field->is_repeated()) continue;
        const std::string& value = reflection->GetStringReference(message, field, nullptr);
        if (!value.empty()) sizes.emplace_back(field->name(), value.size());
    }
    return sizes;
}

}  // namespace

std::string DiagnosticJson(const Message& message) {
    RouteProtobufLog();
    // `render` points at the caller's message or at the copy owned by `scrubbed`, which must
    // therefore live until printing is done.
    const Message* render = &message;
    std::unique_ptr<Message> scrubbed;
    std::vector<std::pair<std::string, std::size_t>> sizes;
    if (NeedsScrub(message)) {
        scrubbed.reset(message.New());
        scrubbed->CopyFrom(message);
        Scrub(*scrubbed);
        render = scrubbed.get();
        // Read from the original, as the copy's bytes fields are already empty. Bytes in nested
        // messages are dropped without a size.
        sizes = BytesSizes(message);
    }

    google::protobuf::util::JsonPrintOptions options;
    options.preserve_proto_field_names = true;
    // Leaves cleared fields out of the JSON, so the entries appended below do not repeat a key.
    options.always_print_primitive_fields = false;
    options.add_whitespace = false;
    std::string text;
    // The closing brace is checked because the loop below removes the last character on the
    // assumption that it is one.
    if (!google::protobuf::util::MessageToJsonString(*render, &text, options).ok() || text.empty() ||
        text.back() != '}') {
        return "<" + message.GetDescriptor()->full_name() + ": not renderable as JSON>";
    }
    // Each round reopens the object and closes it again. "{}" becomes "{", gets no comma at length
    // 1, and ends as {"name":"<26 bytes>"}; a further entry finds a longer text and adds the comma
    // first.
    for (const auto& [name, size] : sizes) {
        text.pop_back();
        if (text.size() > 1) text.push_back(',');
        text += "\"" + name + "\":\"<" + std::to_string(size) + " bytes>\"}";
    }
    return text;
}

}  // namespace protocol
