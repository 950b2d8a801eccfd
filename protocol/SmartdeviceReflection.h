#pragma once
// Run-time access to the schema file Smartdevice.proto.
namespace google::protobuf { class FileDescriptor; }

class SmartdeviceReflection {
public:
    // The file descriptor; its messages are listed in schema order.
    static const google::protobuf::FileDescriptor* Descriptor();
};
