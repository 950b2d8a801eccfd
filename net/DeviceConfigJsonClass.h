/*
 * Builds the reply from the inside out: the small records come first because
 * ConfigResultDataJsonClass holds them by value or in vectors, and DeviceConfigJsonClass adds the
 * code and msg envelope around that. Each type names its fields in GS_RECORD, so a struct and its
 * list have to change together.
 */
#pragma once
// The school-scenes reply and the records it carries.
#include <string>
#include <vector>

#include "foundation/Reflection.h"
#include "net/BaseServerJsonClass.h"

struct ScenesDataJsonClass {
    std::string id;
    std::string scenes_key;
    // This and the two fields below are plain strings here; any structure inside them is left to
    // the reader of the record.
    std::string scenes_config;
    std::string scenes_point;
    std::string scenes_dot_config;
    GS_RECORD(ScenesDataJsonClass, "ScenesDataJsonClass", id, scenes_key, scenes_config, scenes_point,
              scenes_dot_config)
};

struct CarsDataJsonClass {
    std::string car_key;
    std::string car_config;
    std::string id;
    std::string car_ab_name;
    std::string obd_type;
    GS_RECORD(CarsDataJsonClass, "CarsDataJsonClass", car_key, car_config, id, car_ab_name, obd_type)
};

// The numbers mix double, float and int, so copying values between fields can lose precision. All
// of them start at 0, which cannot be told apart from a 0 that was received.
struct HardWaveJsonData {
    double turnResistance = 0;
    double turnFoece = 0;
    double openness = 0;
    int automaticRotation = 0;
    float semiLinkageBegin = 0;
    float semiLinkageEnd = 0;
    double handbrakeUp = 0;
    int bodilySsensation = 0;
    double bodilyStrength = 0;
    std::string serialPortName;
    GS_RECORD(HardWaveJsonData, "HardWaveJsonData", turnResistance, turnFoece, openness, automaticRotation,
              semiLinkageBegin, semiLinkageEnd, handbrakeUp, bodilySsensation, bodilyStrength, serialPortName)
};

struct WordInfoJsonData {
    std::string original;
    std::string result;
    GS_RECORD(WordInfoJsonData, "WordInfoJsonData", original, result)
};

struct VideoIPConfig {
    std::string OPENVIDU_URL;
    std::string TOKEN_URL;
    std::string SESSIONID;
    std::string SYSTEM_PASSWORD;   // never logged
    GS_RECORD(VideoIPConfig, "VideoIPConfig", OPENVIDU_URL, TOKEN_URL, SESSIONID, SYSTEM_PASSWORD)
};

// An unfilled result has empty lists for scenes, cars and word_info, while hard_ware and video_ip
// are present with their defaults.
struct ConfigResultDataJsonClass {
    std::vector<ScenesDataJsonClass> scenes;
    std::vector<CarsDataJsonClass> cars;
    std::string carinfo;
    std::string rule_info;
    std::string ins_set;
    std::string shareUrl;
    HardWaveJsonData hard_ware;
    std::vector<WordInfoJsonData> word_info;
    VideoIPConfig video_ip;
    GS_RECORD(ConfigResultDataJsonClass, "ConfigResultDataJsonClass", scenes, cars, carinfo, rule_info, ins_set,
              shareUrl, hard_ware, word_info, video_ip)
};

struct DeviceConfigJsonClass : BaseServerJsonClass {
    ConfigResultDataJsonClass result;
    // code and msg are inherited, yet they are named again in this list beside result.
    GS_RECORD(DeviceConfigJsonClass, "DeviceConfigJsonClass", code, msg, result)
};
