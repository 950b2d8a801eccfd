#pragma once
// Device identity: a unique id made once and kept in the persistent data
// folder, and the device model text (a setting).
#include <string>

namespace engine {

class SystemInfo {
public:
    // 32 lower-case hex digits, made on first use and stored in
    // persistentDataPath()/"device-id"; the same text for the life of the
    // installation. A set value (tests, the "deviceUniqueIdentifier"
    // setting) wins.
    static std::string deviceUniqueIdentifier();
    static void SetDeviceUniqueIdentifier(std::string id);

    static std::string deviceModel();
    static void SetDeviceModel(std::string model);

    // Forgets the cached id (the stored file stays) and the model (tests).
    static void Reset();
};

}  // namespace engine
