/*
 * Builds sample version data in memory, converts it to compact JSON and, on Start, passes the text
 * to FileTool for ServerInfo.json in the packaged data folder. SampleJson fills the ServerInfo
 * structs first, then walks them from versions through patch sets to files, so a change to the
 * sample values needs no change to the conversion.
 */
#include "content/ServerInfoCreate.h"

#include "content/FileTool.h"
#include "content/ServerInfo.h"
#include "engine/app/Application.h"
#include "foundation/JsonHelper.h"
#include "foundation/ReflectJson.h"

std::string ServerInfoCreate::SampleJson() {
    ServerInfo info;
    // Yields two versions, 1.1 and 1.2, each holding one patch set to which no file is added.
    for (const char* version : {"1.1", "1.2"}) {
        VersionInfo v;
        v.Version = version;
        Pathces p;
        p.Version = "1";
        p.Des = "测试";
        v.Pathces.push_back(p);
        info.GameVersion.push_back(v);
    }
    // Members in declaration order, compact.
    auto patchJson = [](const Patch& f) {
        refl::Json j = refl::Json::object();
        j["Name"] = f.Name;
        j["Url"] = f.Url;
        j["Platform"] = f.Platform;
        j["Md5"] = f.Md5;
        j["Size"] = f.Size;
        return j;
    };
    refl::Json root = refl::Json::object();
    root["GameVersion"] = refl::Json::array();
    for (const VersionInfo& v : info.GameVersion) {
        refl::Json jv = refl::Json::object();
        jv["Version"] = v.Version;
        jv["Pathces"] = refl::Json::array();
        for (const Pathces& p : v.Pathces) {
            refl::Json jp = refl::Json::object();
            jp["Version"] = p.Version;
            jp["Des"] = p.Des;
            // Created before the loop so that a patch set without files still has the key, written
            // as []; push_back alone would leave it out.
            jp["Files"] = refl::Json::array();
            for (const Patch& f : p.Files) jp["Files"].push_back(patchJson(f));
            jv["Pathces"].push_back(jp);
        }
        root["GameVersion"].push_back(jv);
    }
    return root.dump();
}

void ServerInfoCreate::Start() {
    FileTool::CreateFile(engine::Application::packagedDataPath() + "/ServerInfo.json", SampleJson());
}
