/*
 * Plain records for service replies, built in two layers. A reply type inherits code and msg from
 * BaseServerJsonClass and adds a result member holding the payload, and GS_RECORD names the type
 * and lists its fields. The structs have no logic of their own, so checking code before using
 * result is left to the caller.
 */
#pragma once
// Application-update, device-status, error-detail, QR-code and face-login
// replies of the device service's wider API (declared, not exchanged).
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Reflection.h"
#include "net/BaseServerJsonClass.h"

namespace ServerCommon {

// Shared by the update and asset payloads. Their GS_RECORD lists repeat these three fields, so a
// change here has to be carried into both.
struct AppResultClassBase {
    std::string app_name;
    std::string app_version;
    std::string platform;
    GS_RECORD(AppResultClassBase, "ServerCommon.AppResultClassBase", app_name, app_version, platform)
};

// The initialiser on forced_upgrade matters: without it, a default-initialised record would hold
// an indeterminate int, while the strings start empty by themselves.
struct AppResultDetail : AppResultClassBase {
    std::string app_url;
    std::string upgrade_discript;
    int forced_upgrade = 0;
    GS_RECORD(AppResultDetail, "ServerCommon.AppResultDetail", app_name, app_version, platform, app_url,
              upgrade_discript, forced_upgrade)
};

struct AppDataClass : BaseServerJsonClass {
    AppResultDetail result;
    GS_RECORD(AppDataClass, "ServerCommon.AppDataClass", code, msg, result)
};

// The version of a single bundle is a number, whereas bundle_total_version in the enclosing
// payload is text, so the two do not compare directly.
struct AssetItem {
    std::string bundle_name;
    int bundle_version = 0;
    std::string bundle_url;
    std::string md5;
    GS_RECORD(AssetItem, "ServerCommon.AssetItem", bundle_name, bundle_version, bundle_url, md5)
};

struct AppResultWithAssets : AppResultClassBase {
    std::string bundle_total_version;
    std::vector<AssetItem> assets;
    GS_RECORD(AppResultWithAssets, "ServerCommon.AppResultWithAssets", app_name, app_version, platform,
              bundle_total_version, assets)
};

struct ResourceMsgJsonClass : BaseServerJsonClass {
    AppResultWithAssets result;
    GS_RECORD(ResourceMsgJsonClass, "ServerCommon.ResourceMsgJsonClass", code, msg, result)
};

// This status belongs to the payload and is separate from the code of the surrounding reply. The
// field names mix two styles, as in simulatorType and device_type, and the list must use the same
// spelling as the members.
struct DeviceResultJsonClass {
    int status = 0;
    std::string message;
    int simulatorType = 0;
    std::string school_id;
    std::string school_name;
    int device_type = 0;
    int gear_type = 0;
    int visitor_mode = 0;
    int camera_hold = 0;
    std::string license_type;
    GS_RECORD(DeviceResultJsonClass, "ServerCommon.DeviceResultJsonClass", status, message, simulatorType, school_id,
              school_name, device_type, gear_type, visitor_mode, camera_hold, license_type)
};

struct DeviceStatusJsonClass : BaseServerJsonClass {
    DeviceResultJsonClass result;
    GS_RECORD(DeviceStatusJsonClass, "ServerCommon.DeviceStatusJsonClass", code, msg, result)
};

// clientTimestamp is 64 bits wide, so it can hold values above 2147483647. courseScore is text and
// needs converting before any arithmetic.
struct ErrorDetailedItem {
    std::string taskId;
    std::int64_t clientTimestamp = 0;
    std::string errorDesc;
    std::string errKey;
    std::string courseType;
    std::string courseName;
    std::string courseScore;
    GS_RECORD(ErrorDetailedItem, "ServerCommon.ErrorDetailedItem", taskId, clientTimestamp, errorDesc, errKey,
              courseType, courseName, courseScore)
};

// totalCount is a field of its own, and nothing here ties it to the size of robotErrorList; use
// the list's size when indexing.
struct ErrorDetailedResultJsonClass {
    std::vector<ErrorDetailedItem> robotErrorList;
    int totalCount = 0;
    GS_RECORD(ErrorDetailedResultJsonClass, "ServerCommon.ErrorDetailedResultJsonClass", robotErrorList, totalCount)
};

struct ErrorDetailedJsonClass : BaseServerJsonClass {
    ErrorDetailedResultJsonClass result;
    GS_RECORD(ErrorDetailedJsonClass, "ServerCommon.ErrorDetailedJsonClass", code, msg, result)
};

struct QRCodeResultJsonClass {
    std::string url;
    GS_RECORD(QRCodeResultJsonClass, "ServerCommon.QRCodeResultJsonClass", url)
};

struct QRCodeJsonClass : BaseServerJsonClass {
    QRCodeResultJsonClass result;
    GS_RECORD(QRCodeJsonClass, "ServerCommon.QRCodeJsonClass", code, msg, result)
};

// isFirstLogin starts as false, so a record that was never filled reads the same as a login that
// is not the first.
struct FaceResultMsgClass {
    bool isFirstLogin = false;
    GS_RECORD(FaceResultMsgClass, "ServerCommon.FaceResultMsgClass", isFirstLogin)
};

struct FaceDataMsgClass : BaseServerJsonClass {
    FaceResultMsgClass result;
    GS_RECORD(FaceDataMsgClass, "ServerCommon.FaceDataMsgClass", code, msg, result)
};

}  // namespace ServerCommon
