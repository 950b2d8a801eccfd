/*
 * Reaches the schema file's descriptor through TwinkleMessage, one of its generated messages.
 */
#include "protocol/SmartdeviceReflection.h"

#include "protocol/Smartdevice.pb.h"

const google::protobuf::FileDescriptor* SmartdeviceReflection::Descriptor() {
    return TwinkleMessage::descriptor()->file();
}
