#pragma once
// One resource of the resource service's list. Init reads the members the
// updater uses, each as text (numbers parsed from it); a missing member or a
// non-numeric type or size throws std::runtime_error, which fails the whole
// query attempt.
#include <string>

#include <nlohmann/json.hpp>

struct ResFixReceiveData {
    std::string id;
    int resourceType = 0;  // 0 car template, 1 school scene, 2 voice prompts
    std::string resourceKey;
    std::string resourceName;  // file name in the download folder
    std::string resourceUrl;   // double quotes removed
    std::string fileCheck;     // MD5, 32 lower-case hex digits
    int fileSize = 0;

    // Sent by the service, not read.
    std::string resourceTypeStr;
    std::string resourceState;
    std::string resourceStateStr;
    std::string softVersion;
    std::string resourceVersion;
    std::string deviceType;
    std::string deviceTypeStr;
    std::string deviceId;
    std::string schoolId;
    std::string createTime;
    std::string createName;
    std::string updateTime;
    std::string updateName;
    std::string remark;
    std::string category;
    std::string categoryStr;
    std::string upgradeFormal;
    std::string upgradeTime;
    std::string softVersionFormat;
    std::string upgradeName;
    std::string dependent;

    void Init(const nlohmann::json& element);
};
