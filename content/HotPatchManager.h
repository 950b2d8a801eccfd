#pragma once
// The start-up content patcher: unpacks the packaged content files into
// "AssetBundles/Origin", compares the application's version with the patch
// server's "ServerInfo.xml", downloads the running platform's files of the
// newest patch into "AssetBundles/DownLoad" and checks each against its MD5,
// repeating failed files up to DOWNLOADCOUNT times. Main thread only; its
// routines run on the host object set with SetRoutineHost (the screen).
//
//   auto& hot = HotPatchManager::Instance();
//   hot.SetRoutineHost(screenComponent);
//   hot.CheckVersion([&](bool hot) { if (hot) hot.StartDownLoadAB(done); });
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/ABMD5Base.h"
#include "content/DownLoadAssetBundle.h"
#include "content/Patch.h"
#include "content/Pathces.h"
#include "content/ServerInfo.h"
#include "content/VersionInfo.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/http/HttpClient.h"
#include "foundation/Singleton.h"

class HotPatchManager : public qorvi::Common::Singleton<HotPatchManager> {
public:
    // Reads the packaged MD5 list once. Tests make their own managers.
    HotPatchManager();
    ~HotPatchManager() override;

    // Unpacking.
    void ReadMD5();
    bool ComputeUnPackFile();
    // Raises StartUnPack and starts the unpacking routine, which calls
    // callBack and clears the flag when done.
    void StartUnackFile(std::function<void()> callBack);
    engine::Routine UnPackToPersistentDataPath(std::function<void()> callBack);
    float GetUnpackProgress();

    std::string ComputeABPath(const std::string& name);

    // The version check: reads the version text and the server's version file,
    // picks this version's entry and the files to fetch, then answers
    // hotCallBack(true) when there is something to download (LoadSumSize is
    // then set) and hotCallBack(false) when not. A version file that cannot be
    // had raises ServerInfoError instead.
    void CheckVersion(std::function<void(bool)> hotCallBack);
    void ReadVersion();
    engine::Routine ReadXml(std::function<void()> callBack);
    bool CheckLocalAndServerPatch();
    void GetHotAB();
    void ComputeDownload();
    void AddDownLoadList(const Patch& patch);

    float GetProgress();
    float GetLoadSize();
    const Patch* FindPatchByGamePath(const std::string& name);

    // Starts the download routine on the host (allPatch null: the queued files).
    void StartDownLoadAB(std::function<void()> callBack, const std::vector<Patch>* allPatch = nullptr);
    engine::Routine DownLoadAB(std::function<void()> callBack, std::vector<Patch> patches);
    void VerifyMD5(const std::vector<std::shared_ptr<DownLoadAssetBundle>>& downLoadAssets,
                   std::function<void()> callBack);

    const std::string& CurVersion() const { return m_CurVersion; }
    const std::string& CurPackName() const { return m_CurPackName; }
    const std::shared_ptr<Pathces>& CurrentPatches() const { return m_CurrentPatches; }
    int LoadFileCount() const { return m_LoadFileCount; }
    void SetLoadFileCount(int v) { m_LoadFileCount = v; }
    float LoadSumSize() const { return m_LoadSumSize; }
    void SetLoadSumSize(float v) { m_LoadSumSize = v; }
    float UnPackSumSize() const { return m_UnPackSumSize; }
    void SetUnPackSumSize(float v) { m_UnPackSumSize = v; }
    float AlreadyUnPackSize() const { return m_AlreadyUnPackSize; }
    void SetAlreadyUnPackSize(float v) { m_AlreadyUnPackSize = v; }

    // Where routines run (the screen's component or object); null: none (they
    // still run, owned by no object). The HTTP client (null: the shared one).
    void SetRoutineHost(engine::Object* host);
    engine::HttpClient* client = nullptr;

    std::string m_CurVersion;
    std::string m_CurPackName;
    std::shared_ptr<ServerInfo> m_ServerInfo;
    std::shared_ptr<ServerInfo> m_LocalInfo;
    std::shared_ptr<VersionInfo> m_GameVersion;
    std::shared_ptr<Pathces> m_CurrentPatches;
    std::map<std::string, Patch> m_HotFixDic;
    std::vector<Patch> m_DownLoadList;
    std::map<std::string, Patch> m_DownLoadDic;
    std::map<std::string, std::string> m_DownLoadMD5Dic;
    std::vector<std::string> m_UnPackedList;
    std::map<std::string, ABMD5Base> m_PackedMd5;
    engine::Event<> ServerInfoError;
    engine::Event<const std::string&> ItemError;
    engine::Event<> LoadOver;
    std::vector<Patch> m_AlreadyDownList;
    bool StartDownload = false;
    int m_TryDownCount = 0;
    static constexpr int DOWNLOADCOUNT = 4;
    std::shared_ptr<DownLoadAssetBundle> m_CurDownload;
    bool StartUnPack = false;

private:
    engine::Routine CheckVersionRoutine(std::function<void(bool)> hotCallBack);
    void WriteLocalInfo();
    engine::RoutineHandle Start(engine::Routine routine);

    int m_LoadFileCount = 0;
    float m_LoadSumSize = 0.0f;
    float m_UnPackSumSize = 0.0f;
    float m_AlreadyUnPackSize = 0.0f;
    engine::Handle<engine::Object> m_Host;
    // Routines capture this manager: they are stopped when it goes.
    std::vector<engine::RoutineHandle> m_Routines;
};
