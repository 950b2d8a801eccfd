#pragma once
// User records of the device service's wider API (declared, not exchanged).
#include <string>

#include "foundation/Reflection.h"

struct UserData {
    int uid = 0;
    std::string token;
    std::string username;
    std::string nickname;
    std::string cAvatarUrl;
    std::string sex;
    std::string telphone;
    int isReceive = 0;
    int cIsVip = 0;
    int vipLevel = 0;
    std::string endTime;
    std::string cVipLead;
    std::string cWechatId;
    std::string cWechatQrcodeUrl;
    GS_RECORD(UserData, "UserData", uid, token, username, nickname, cAvatarUrl, sex, telphone, isReceive, cIsVip,
              vipLevel, endTime, cVipLead, cWechatId, cWechatQrcodeUrl)
};

// No members: an empty JSON object.
struct NetResultDataModle {
    template <class J>
    friend void to_json(J& j, const NetResultDataModle&) {
        j = J::object();
    }
    template <class J>
    friend void from_json(const J&, NetResultDataModle&) {}
};
