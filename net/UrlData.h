/*
 * Holds the service addresses as reflected records, one HttpAndWSUrl for each environment. By
 * default index is 0 while the list is empty, so check the list's size before using index to pick
 * an entry.
 */
#pragma once
// The packaged settings "HttpUrl": one entry per environment (0 test, 1 production).
#include <string>
#include <vector>

#include "foundation/Reflection.h"

struct HttpAndWSUrl {
    std::string httpUrl;
    std::string websocketUrl;
    std::string hotFixUrl;
    std::string appid;
    std::string resources;
    std::string carName;
    std::string trainingParameters;
    std::string minParametersUrl;
    GS_RECORD(HttpAndWSUrl, "HttpAndWSUrl", httpUrl, websocketUrl, hotFixUrl, appid, resources, carName,
              trainingParameters, minParametersUrl)
};

struct UrlData {
    int index = 0;
    std::vector<HttpAndWSUrl> httpAndWSUrls;
    GS_RECORD(UrlData, "UrlData", index, httpAndWSUrls)
};
