#pragma once
// The full list of on-line devices (kind 8) applied to the roster.
#include <string>
#include <vector>

class WebCarPageInfoResultMessage;

class WebCarPageInfoResult {
public:
    WebCarPageInfoResult() = delete;
    // Roster ids the last full list no longer carries (the map removes them).
    static inline std::vector<std::string> NeedDeleteStudentList;
    static void SetServerResult(const WebCarPageInfoResultMessage& message);
    static void NeedGetVideo(const std::string& device);
};
