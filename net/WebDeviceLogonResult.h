#pragma once
// Devices that came on line (kind 20) applied to the roster.
#include <string>

class NotifyWebDeviceLogonResultMessage;

class WebDeviceLogonResult {
public:
    WebDeviceLogonResult() = delete;
    static void SetServerResult(const NotifyWebDeviceLogonResultMessage& message);
    static void NeedGetVideo(const std::string& device);
};
