#pragma once
// Application information; only APPID is read (the headers and the login).
#include <cstdint>
#include <string>

#include "foundation/Singleton.h"

class ApplicationData : public qorvi::Common::Singleton<ApplicationData> {
public:
    // The built-in id (setting "net.appId") until an environment is selected.
    static std::string APPID;
    static constexpr const char* PRODUCTID = "00";
    // Setting "net.reviewToken"; nothing reads it.
    static std::string ReviewToken;

    bool BundleMode = false;
    bool isDevelopment = false;
    std::string appVersion;
    std::string buildNumber = "42";
    std::string carConfigData;
    bool isUsingTestServer = false;
    std::string BackgroundImage, BackgroundVideo, WelcomeTitle, WelcomeSubtitle, WelcomeButton, WelcomeButtonValue,
        WelcomeBottomText, Ard1Title, Ard1Desc, Ard1Button, Ard1Value, Ard2Title, Ard2Desc, Ard2Button;
    bool IsOpenUpdate = true;
    std::string IndexFileUrl, MapFileUrl, NewAssetBundleVer, AssetbundleUrlPrefix;
    bool HasNewVersion = false;
    bool ForceUpdate = false;
    std::string NewVersionCode, IosDownloadUrl, AndroidDownloadUrl, UpdateDescription, AdvertisingVideoUrl,
        LocalAdvertisingVideoPath, HasLoginbanneradvertUrl, LogintipbannerUrl, Logintipstring, KefuPhonenum,
        KefuServertime;
    int KefuIscall = 0;
    std::string SalesWechatId, SalesWechatQrcodeUrl, SalesServiceUid, SalesTelphone;
    int UnreadNoticeCount = 0;
    int NewMyClassCount = 0;
    int NewMyCouponCount = 0;
    std::int64_t LastNoticeTime = 0;
    std::string LastNoticeContent;
    float Latitude = 0;
    float Longitude = 0;
    bool isDeveloment = false;

    ApplicationData();
    // Re-reads the built-in values from the settings.
    static void ApplySettings();
};
