/*
 * Groups six texts of one session in a plain record and lists them in GS_RECORD for access through
 * reflection.
 */
#pragma once
// A host session record (declared; unused).
#include <string>

#include "foundation/Reflection.h"

struct SessionData {
    std::string OPENVIDU_URL;
    std::string TOKEN_URL;
    std::string systemPassWord;
    std::string sessionId;
    std::string userId;
    std::string userName;
    GS_RECORD(SessionData, "SessionData", OPENVIDU_URL, TOKEN_URL, systemPassWord, sessionId, userId, userName)
};
