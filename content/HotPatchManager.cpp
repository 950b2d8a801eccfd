/*
 * Drives the start-up patch in three stages that hand over through shared members. The constructor
 * loads the packaged MD5 list; ComputeUnPackFile compares it with the disk and leaves the names
 * and total that the unpacking routine and its progress use. CheckVersion reads both version
 * texts, picks the server's entry for this version and fills the download list, dictionary and
 * expected MD5s. StartDownLoadAB then fetches one file at a time and ends in VerifyMD5, which
 * either finishes or starts another pass with the failed files. A check has to come before a
 * download, because the download works on what the check queued.
 */
#include "content/HotPatchManager.h"

#include <filesystem>
#include <system_error>

#include "content/ABMD5.h"
#include "content/BinarySerializeOpt.h"
#include "content/FileTool.h"
#include "content/HotSetting.h"
#include "content/MD5Manager.h"
#include "engine/app/Application.h"
#include "engine/app/AtomicFile.h"
#include "engine/app/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "net/HttpDoor.h"

namespace fs = std::filesystem;

namespace {

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// A missing or unreadable file counts as different, so the caller fetches it again. The comparison
// is exact, so a listed MD5 has to be in lower-case hex, the form BuildFileMd5 gives.
bool SameMd5(const std::string& path, const std::string& md5) {
    if (!FileExists(path)) return false;
    std::optional<std::string> actual = MD5Manager::Instance().BuildFileMd5(path);
    return actual && *actual == md5;
}

// The running platform's word in a patch file's Platform text.
bool PlatformWants(const std::string& platformText) {
    // The platform text is searched for a word, so one entry can serve several platforms:
    // "Windows|Android" is taken by both players. The match is case-sensitive.
    switch (engine::Application::platform()) {
        case engine::RuntimePlatform::WindowsPlayer: return platformText.find("Windows") != std::string::npos;
        case engine::RuntimePlatform::Android: return platformText.find("Android") != std::string::npos;
        case engine::RuntimePlatform::IPhonePlayer: return platformText.find("IOS") != std::string::npos;
        case engine::RuntimePlatform::WindowsEditor:
            return platformText.find("Windows") != std::string::npos ||
                   platformText.find("Android") != std::string::npos ||
                   platformText.find("IOS") != std::string::npos;
        // On other platforms no file is wanted, so the download list stays empty there.
        default: return false;
    }
}

}  // namespace

HotPatchManager::HotPatchManager() { ReadMD5(); }

HotPatchManager::~HotPatchManager() {
    for (auto& h : m_Routines) h.Stop();
    // m_CurDownload is set only while DownLoadAB works on an item; a routine stopped in that wait
    // never reaches its own Destory call, so it is made here.
    if (m_CurDownload) m_CurDownload->Destory();
}

void HotPatchManager::SetRoutineHost(engine::Object* host) { m_Host = host; }

engine::RoutineHandle HotPatchManager::Start(engine::Routine routine) {
    // Finished handles are dropped on each start, so the list doesn't grow with every retry.
    std::erase_if(m_Routines, [](const engine::RoutineHandle& h) { return !h.IsRunning(); });
    engine::RoutineHandle h = engine::Routines::Start(std::move(routine), m_Host.Get());
    m_Routines.push_back(h);
    return h;
}

// ---- unpacking

void HotPatchManager::ReadMD5() {
    // Cleared first, so a repeated call rebuilds the list. When the list is missing or can't be
    // read the map stays empty, and ComputeUnPackFile then finds nothing to do.
    m_PackedMd5.clear();
    if (!engine::Resources::Exists(HotSetting::ABMD5RelativeResPath())) {
        engine::Log::Error("未读取到本地MD5");
        return;
    }
    std::shared_ptr<ABMD5> list = BinarySerializeOpt::BinaryDeserilize<ABMD5>(HotSetting::ABMD5RelativeResPath());
    if (!list) return;
    for (const ABMD5Base& entry : list->ABMD5List) {
        if (!FileTool::IsSafeName(entry.Name, true)) {
            engine::Log::Error("MD5 list: unsafe file name skipped: " + entry.Name);
            continue;
        }
        if (m_PackedMd5.count(entry.Name)) engine::Log::Warning("MD5 list: duplicate name, the later entry kept: " + entry.Name);
        m_PackedMd5[entry.Name] = entry;
    }
}

// Answers whether anything has to be unpacked. Each listed file already on disk is hashed during
// this call, and only missing or differing ones are queued, so a second start after a complete
// unpacking queues nothing.
bool HotPatchManager::ComputeUnPackFile() {
    std::error_code ec;
    fs::create_directories(HotSetting::UnPackPath(), ec);
    m_UnPackedList.clear();
    for (const auto& [name, entry] : m_PackedMd5) {
        if (SameMd5(HotSetting::UnPackPath() + "/" + name, entry.Md5)) continue;
        m_UnPackedList.push_back(name);
    }
    // Totals of this unpacking only (a second computation must not double them).
    m_UnPackSumSize = 0;
    m_AlreadyUnPackSize = 0;
    for (const std::string& name : m_UnPackedList) m_UnPackSumSize += m_PackedMd5[name].Size;
    return !m_UnPackedList.empty();
}

void HotPatchManager::StartUnackFile(std::function<void()> callBack) {
    StartUnPack = true;
    Start(UnPackToPersistentDataPath(std::move(callBack)));
}

engine::Routine HotPatchManager::UnPackToPersistentDataPath(std::function<void()> callBack) {
    // A copy, because ComputeUnPackFile may rebuild m_UnPackedList while this routine waits
    // between frames.
    std::vector<std::string> names = m_UnPackedList;
    for (const std::string& name : names) {
        co_await engine::NextFrame();  // one file per frame, as a request would
        const std::string source = engine::Application::packagedDataPath() + "/" + name;
        std::optional<std::string> bytes = FileExists(source) ? engine::AtomicFile::Read(source) : std::nullopt;
        if (!bytes) {
            engine::Log::Info("UnPack Error" + std::string("cannot read ") + source);
        } else {
            FileTool::CreateFile(HotSetting::UnPackPath() + "/" + name, *bytes);
        }
        // The size is added whether or not the copy worked, so the progress still reaches its end.
        // A file that failed is queued again by the next ComputeUnPackFile, as its MD5 doesn't
        // match.
        auto it = m_PackedMd5.find(name);
        if (it != m_PackedMd5.end()) m_AlreadyUnPackSize += it->second.Size;
    }
    if (callBack) callBack();
    StartUnPack = false;
}

// The share of listed sizes handled so far: with files of 30 and 10, the first one done gives 30 /
// 40 = 0.75. A total of zero never reaches the division; it reads as 0 while unpacking runs and as
// 1 otherwise.
float HotPatchManager::GetUnpackProgress() {
    if (m_UnPackSumSize <= 0) return StartUnPack ? 0.0f : 1.0f;
    return m_AlreadyUnPackSize / m_UnPackSumSize;
}

// Gives the empty text for a name that isn't in the newest patch or can't be joined safely to the
// download folder. m_HotFixDic is filled by the version check, so before that every name gives the
// empty text.
std::string HotPatchManager::ComputeABPath(const std::string& name) {
    if (!m_HotFixDic.count(name)) return "";
    return FileTool::SafeJoin(HotSetting::DownLoadPath(), name, false).value_or("");
}

// ---- version check

void HotPatchManager::ReadVersion() {
    std::optional<std::string> text = engine::Resources::LoadText(HotSetting::HotVersionRelativeResPath());
    if (!text) {
        engine::Log::Error("未读到本地版本！");
        return;
    }
    // Only the first line counts, and the '\r' of a Windows line ending is cut off so that it
    // can't end up in the last value.
    std::string line = text->substr(0, text->find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t semi = line.find(';', start);
        parts.push_back(line.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    if (parts.size() < 2) return;
    // Takes the text between the first bar and the next one or the end. The line "a|1.0;b|demo"
    // splits into "a|1.0" and "b|demo" and so gives version "1.0" and pack name "demo".
    auto second = [](const std::string& part) -> std::optional<std::string> {
        std::size_t bar = part.find('|');
        if (bar == std::string::npos) return std::nullopt;
        std::string rest = part.substr(bar + 1);
        return rest.substr(0, rest.find('|'));
    };
    std::optional<std::string> version = second(parts[0]);
    std::optional<std::string> pack = second(parts[1]);
    // Both values are set together or not at all; a malformed line leaves the earlier ones in
    // place.
    if (!version || !pack) return;
    m_CurVersion = *version;
    m_CurPackName = *pack;
}

engine::Routine HotPatchManager::ReadXml(std::function<void()> callBack) {
    // Shared with the completion callback, so the callback has a valid place to write to even if
    // this routine has already ended.
    auto done = std::make_shared<std::optional<engine::HttpResult>>();
    engine::HttpRequest request = engine::HttpRequest::Get(HotSetting::ServerInfoURL());
    request.Timeout(30).ConnectTimeout(HotSetting::ConnectTimeout());
    request.caFile = HotSetting::CaFile();
    request.Header("Cache-Control", "no-cache");
    engine::HttpRequestHandle handle =
        net::HttpDoor::Send(std::move(request), [done](const engine::HttpResult& r) { *done = r; }, client);
    // Aborts the request when the routine's frame is destroyed during the wait below, for example
    // after it was stopped.
    struct AbortOnExit {
        engine::HttpRequestHandle h;
        ~AbortOnExit() { h.Abort(); }
    } guard{handle};
    while (!done->has_value()) co_await engine::NextFrame();
    const engine::HttpResult& r = **done;
    if (!r.ok) {
        engine::Log::Info("Download Error" + r.error);
    } else {
        FileTool::CreateFile(HotSetting::ServerXmlPath(), r.body);
        if (FileExists(HotSetting::ServerXmlPath()))
            m_ServerInfo = BinarySerializeOpt::XmlDeserialize<ServerInfo>(HotSetting::ServerXmlPath());
        else
            engine::Log::Error("热更配置读取错误！");
    }
    if (callBack) callBack();
}

// Tells whether the files have to be compared at all. Without a local version file there is no
// record of an earlier patch, so the answer is true.
bool HotPatchManager::CheckLocalAndServerPatch() {
    if (!FileExists(HotSetting::LocalXmlPath())) return true;
    m_LocalInfo = BinarySerializeOpt::XmlDeserialize<ServerInfo>(HotSetting::LocalXmlPath());
    if (!m_LocalInfo) return false;
    const VersionInfo* local = nullptr;
    for (const VersionInfo& v : m_LocalInfo->GameVersion)
        if (v.Version == m_CurVersion) {
            local = &v;
            break;
        }
    if (!local) return false;
    if (!m_GameVersion || m_GameVersion->Pathces.empty() || local->Pathces.empty()) return false;
    // Only the last patch of each list counts, and the texts are compared for difference, not
    // order: a server that goes back from "3" to "2" also triggers a comparison of the files.
    return m_GameVersion->Pathces.back().Version != local->Pathces.back().Version;
}

void HotPatchManager::GetHotAB() {
    if (!m_GameVersion || m_GameVersion->Pathces.empty()) return;
    // Takes the files of all platforms, unlike ComputeDownload. It only adds or overwrites, so
    // CheckVersionRoutine clears the dictionary before calling it.
    for (const Patch& p : m_GameVersion->Pathces.back().Files) m_HotFixDic[p.Name] = p;
}

void HotPatchManager::ComputeDownload() {
    // The three containers describe the same queue and have to be emptied together;
    // AddDownLoadList fills them in step.
    m_DownLoadList.clear();
    m_DownLoadDic.clear();
    m_DownLoadMD5Dic.clear();
    if (!m_GameVersion || m_GameVersion->Pathces.empty()) return;
    m_CurrentPatches = std::make_shared<Pathces>(m_GameVersion->Pathces.back());
    for (const Patch& p : m_CurrentPatches->Files)
        if (PlatformWants(p.Platform)) AddDownLoadList(p);
}

void HotPatchManager::AddDownLoadList(const Patch& patch) {
    std::optional<std::string> path = FileTool::SafeJoin(HotSetting::DownLoadPath(), patch.Name, false);
    if (!path) {
        engine::Log::Error("patch list: unsafe file name skipped: " + patch.Name);
        return;
    }
    if (m_DownLoadDic.count(patch.Name)) return;  // a file is queued once
    // A file that is already current is not queued. After an interrupted download the next check
    // therefore fetches only what is still missing or different.
    if (SameMd5(*path, patch.Md5)) return;
    m_DownLoadList.push_back(patch);
    // The dictionary serves the size lookup in GetLoadSize; the MD5 map holds what VerifyMD5 still
    // has to confirm and shrinks from pass to pass, while the dictionary stays whole.
    m_DownLoadDic[patch.Name] = patch;
    m_DownLoadMD5Dic[patch.Name] = patch.Md5;
}

void HotPatchManager::CheckVersion(std::function<void(bool)> hotCallBack) {
    Start(CheckVersionRoutine(std::move(hotCallBack)));
}

engine::Routine HotPatchManager::CheckVersionRoutine(std::function<void(bool)> hotCallBack) {
    ReadVersion();
    // ReadXml leaves m_ServerInfo alone on a failed request, so it has to be empty beforehand for
    // the null test below to mean failure and not show an older answer.
    m_ServerInfo.reset();
    engine::Routine read = ReadXml(nullptr);
    co_await read;
    if (!m_ServerInfo) {
        ServerInfoError.Invoke();
        co_return;
    }
    // Stays null when the server lists no entry for this version. Both branches below then leave
    // hot at false, and the local version file isn't written.
    m_GameVersion.reset();
    for (const VersionInfo& v : m_ServerInfo->GameVersion)
        if (v.Version == m_CurVersion) {
            m_GameVersion = std::make_shared<VersionInfo>(v);
            break;
        }
    m_HotFixDic.clear();
    GetHotAB();
    bool hot = false;
    if (CheckLocalAndServerPatch()) {
        ComputeDownload();
        float sum = 0;
        for (const Patch& p : m_DownLoadList) sum += p.Size;
        m_LoadSumSize = sum;
        m_LoadFileCount = static_cast<int>(m_DownLoadList.size());
        hot = !m_DownLoadList.empty();
        // Every file already current: the local version file catches up.
        if (!hot && m_GameVersion) WriteLocalInfo();
    } else if (m_GameVersion && !m_GameVersion->Pathces.empty()) {
        // ComputeDownload didn't run in this case, so the newest patch is recorded here for
        // CurrentPatches().
        m_CurrentPatches = std::make_shared<Pathces>(m_GameVersion->Pathces.back());
    }
    if (hotCallBack) hotCallBack(hot);
}

// Saves the server's whole version list as the local one, which makes the next
// CheckLocalAndServerPatch find equal versions. It must therefore run only once the queued files
// have passed their check or none were needed.
void HotPatchManager::WriteLocalInfo() {
    if (m_ServerInfo) BinarySerializeOpt::Xmlserialize(HotSetting::LocalXmlPath(), *m_ServerInfo);
}

// ---- downloading

float HotPatchManager::GetLoadSize() {
    // Adds the finished files of this pass and the running one's share. With finished files of 100
    // and 50 and a running file of 200 whose GetProcess() gives 0.25, the result is 100 + 50 + 50
    // = 200.
    float size = 0;
    for (const Patch& p : m_AlreadyDownList) size += p.Size;
    if (m_CurDownload) {
        const std::string& name = m_CurDownload->Entry().Name;
        auto it = m_DownLoadDic.find(name);
        bool already = false;
        // An item enters the finished list shortly before m_CurDownload is reset; this test keeps
        // it from being counted twice.
        for (const Patch& p : m_AlreadyDownList) already = already || p.Name == name;
        if (it != m_DownLoadDic.end() && !already) size += m_CurDownload->GetProcess() * it->second.Size;
    }
    return size;
}

float HotPatchManager::GetProgress() {
    if (m_LoadSumSize <= 0) return StartDownload ? 0.0f : 1.0f;
    return GetLoadSize() / m_LoadSumSize;
}

// The pointer leads into m_DownLoadDic and is valid only until the next ComputeDownload clears it.
const Patch* HotPatchManager::FindPatchByGamePath(const std::string& name) {
    auto it = m_DownLoadDic.find(name);
    return it == m_DownLoadDic.end() ? nullptr : &it->second;
}

void HotPatchManager::StartDownLoadAB(std::function<void()> callBack, const std::vector<Patch>* allPatch) {
    // The list is passed by value into the routine. VerifyMD5 hands over the address of a local
    // vector that is gone as soon as it returns, so keeping the pointer would leave it dangling.
    Start(DownLoadAB(std::move(callBack), allPatch ? *allPatch : m_DownLoadList));
}

engine::Routine HotPatchManager::DownLoadAB(std::function<void()> callBack, std::vector<Patch> patches) {
    // The finished list covers one pass only, matching m_LoadSumSize, which VerifyMD5 sets anew
    // for a repeat pass.
    m_AlreadyDownList.clear();
    StartDownload = true;
    std::error_code ec;
    fs::create_directories(HotSetting::DownLoadPath(), ec);
    std::vector<std::shared_ptr<DownLoadAssetBundle>> items;
    for (const Patch& p : patches)
        items.push_back(std::make_shared<DownLoadAssetBundle>(p.Url, HotSetting::DownLoadPath(), p, client));
    for (const auto& item : items) {
        m_CurDownload = item;
        // Named, not a temporary of the wait expression: GCC 12 releases those twice.
        engine::Routine download = item->Download(nullptr);
        co_await download;
        // Added whether or not the transfer worked; VerifyMD5 decides by the file on disk. The
        // items stay in the vector until then because it needs their entries and save paths.
        m_AlreadyDownList.push_back(item->Entry());
        item->Destory();
        m_CurDownload.reset();
    }
    VerifyMD5(items, std::move(callBack));
}

void HotPatchManager::VerifyMD5(const std::vector<std::shared_ptr<DownLoadAssetBundle>>& downLoadAssets,
                                std::function<void()> callBack) {
    std::vector<Patch> failed;
    std::vector<std::string> failedPaths;
    for (const auto& item : downLoadAssets) {
        const Patch& entry = item->Entry();
        auto expected = m_DownLoadMD5Dic.find(entry.Name);
        if (expected == m_DownLoadMD5Dic.end()) continue;  // verified in an earlier pass
        if (item->FileName() != entry.Name)
            engine::Log::Warning("patch file " + entry.Name + " is saved as " + item->FileName() + " (its URL's name)");
        // An item without a save path or with an unreadable file has no MD5 and so counts as
        // failed.
        std::optional<std::string> md5 =
            item->SaveFilePath().empty() ? std::nullopt : MD5Manager::Instance().BuildFileMd5(item->SaveFilePath());
        if (md5 && *md5 == expected->second) continue;
        engine::Log::Info("此文件" + item->FileName() + "MD5校验失败，即将重新下载");
        failed.push_back(entry);
        failedPaths.push_back(item->SaveFilePath());
    }
    if (failed.empty()) {
        m_DownLoadMD5Dic.clear();
        if (callBack) {
            StartDownload = false;
            WriteLocalInfo();
            callBack();
        }
        LoadOver.Invoke();
        return;
    }
    // A bad file never stays where a later check could take it as current.
    for (const std::string& path : failedPaths) {
        std::error_code ec;
        if (!path.empty()) fs::remove(path, ec);
    }
    // The count goes up after each failed pass that is repeated. Starting from 0, passes one to
    // four raise it to 4 and the fifth failure ends here: one first pass and four repeats.
    // callBack isn't called in this case; ItemError gets the names, such as "a;b;".
    if (m_TryDownCount >= DOWNLOADCOUNT) {
        StartDownload = false;
        std::string names;
        for (const Patch& p : failed) names += p.Name + ";";
        engine::Log::Error("资源重复下载4次MD5校验都失败，请检查资源" + names);
        ItemError.Invoke(names);
        return;
    }
    ++m_TryDownCount;
    m_DownLoadMD5Dic.clear();
    // Only the failed names stay expected.
    for (const Patch& p : failed) m_DownLoadMD5Dic[p.Name] = p.Md5;
    // The repeat pass: only the failed files, with the progress counting them alone.
    float sum = 0;
    for (const Patch& p : failed) sum += p.Size;
    m_LoadSumSize = sum;
    StartDownLoadAB(std::move(callBack), &failed);
}
