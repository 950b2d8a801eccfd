#pragma once
// Where the start-up patcher keeps its files and where it fetches patches.
// Every value is computed on each read, so changed settings or data folders
// take effect at once.
//
// Settings: "patch.baseUrl" (http or https), "patch.caFile" (extra trust
// anchor for an https base), "patch.connectTimeout" and "patch.lowSpeedTime"
// (seconds without a received byte before a download is given up).
#include <string>

class HotSetting {
public:
    static std::string ABMD5RelativeResPath() { return "MD5/Android/ABMD5"; }
    static std::string HotVersionRelativeResPath() { return "Version"; }
    static std::string UnPackPath();
    static std::string DownLoadPath();
    static std::string LocalXmlPath();
    static std::string ServerXmlPath();
    static std::string ServerInfoURL();
    static std::string GetABHeahUrl();
    static std::string ABMD5Path();

    static std::string PatchBaseUrl();
    static std::string CaFile();
    static double ConnectTimeout();
    static double LowSpeedTime();
};
