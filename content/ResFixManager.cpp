/*
 * Keeps a folder of content packages in step with a list from the server and opens them for the
 * map. QueryFile fetches the list, and ProcessHotRes compares it with the disk and leaves the
 * files to fetch in m_HotFixDic. DownloadRes works through those one by one and reports the
 * outcome to the map manager. The Load methods then pick entries of the same list by resource type
 * and open their files through a shared cache of packages. They read only what is on disk, so they
 * belong after a query and its downloads.
 */
#include "content/ResFixManager.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/JsonDepth.h"
#include "net/HttpDoor.h"
#include "foundation/FileUtil.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/ServerDataContainer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kQueryPath = "robot/u3d/findPhoneScreenInit";

std::string Setting(const char* key, const std::string& fallback) {
    return engine::Settings::Main().GetString(key, fallback);
}

// kQueryPath has no leading slash, so the base has to end in one; a base that already does is left
// alone.
std::string WithSlash(std::string base) {
    if (base.empty() || base.back() != '/') base += '/';
    return base;
}

std::string Upper(std::string text) {
    // The characters go through unsigned char because toupper is undefined for negative values,
    // which bytes above 0x7f can be in a plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Compares hex digests without regard to letter case, so "AB12" equals "ab12".
bool SameHexText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool IsHttpUrl(const std::string& url) {
    auto starts = [&](std::string_view scheme) {
        return url.size() > scheme.size() && SameHexText(url.substr(0, scheme.size()), std::string(scheme));
    };
    return starts("http://") || starts("https://");
}

// Temporary downloads live beside the download folder, never inside it, so
// no listed name can collide with one.
std::string PartialFolder() { return engine::Application::persistentDataPath() + "/DownLoad.partial"; }

void RemoveQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

WebGlMger* Map() {
    WebGlMger* map = WebGlMger::Instance.Get();
    if (!map) engine::Log::Warning("ResFixManager: no map manager to report to");
    return map;
}

void Progress(int p) {
    if (WebGlMger* map = WebGlMger::Instance.Get()) map->progreesText(p);
}

}  // namespace

std::string ResFixManager::DownLoadPath() { return engine::Application::persistentDataPath() + "/DownLoad"; }

// Expects exactly 16 readable bytes and gives 32 digits; the byte 0xa5 becomes "a5".
std::string ResFixManager::FormatMD5(const unsigned char* digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (int i = 0; i < 16; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0f];
    }
    return out;
}

std::optional<std::string> ResFixManager::GetFileMD5(const std::string& path) {
    try {
        return qorvi::Util::FileUtil::GetMD5HashFromFile(path);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("GetFileMD5 ") + path + ": " + e.what());
        return std::nullopt;
    }
}

// Accepted names are appended to a folder path, so anything that could lead out of that folder is
// refused: separators of either kind, "." and "..". Control characters are refused too, while
// bytes above 0x7f pass, which allows UTF-8 names.
bool ResFixManager::IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

void ResFixManager::Awake() {
    mResFixReceive = ResFixReceive{};
    queryNum = 0;
    std::error_code ec;
    fs::create_directories(DownLoadPath(), ec);
    // A failure is only logged here; DonwLoadRes tries to create the folder again before each
    // transfer.
    if (ec) engine::Log::Error("ResFixManager: cannot create " + DownLoadPath() + ": " + ec.message());
}

std::string ResFixManager::QueryUrl(int environment) {
    if (environment > 0) return WithSlash(Setting(kApiBaseFormal, kDefaultApiBaseFormal)) + kQueryPath;
    return WithSlash(Setting(kApiBaseTest, kDefaultApiBaseTest)) + kQueryPath;
}

std::shared_ptr<ResFixManager::Query> ResFixManager::QueryFile(std::function<void(bool)> call) {
    // The callback is queued before the test below, so a caller that joins a running query is
    // answered with it.
    if (call) queryCalls_.push_back(std::move(call));
    // One query at a time: a caller during one waits for its answer.
    if (query_) return query_;
    query_ = std::make_shared<Query>();
    StartRoutine(RunQuery(query_));
    return query_;
}

// Asks for the list up to three times. The first two failures raise queryNum to 1 and 2 and go
// round again; the third answers false and sets the count back to 0 for the next query.
engine::Routine ResFixManager::RunQuery(std::shared_ptr<Query> query) {
    const auto& settings = engine::Settings::Main();
    while (true) {
        m_HotFixDic.clear();
        // A retry starts from an empty list, so stale entries never win.
        mResFixReceive.ServerList.clear();
        refusedNames_ = 0;
        const std::string url = QueryUrl(AllState::_nowScene);
        engine::Log::Info("Varnok HotFix：Update Request Url =" + url);
        // Both try blocks leave their error text here, so counting, cleaning up and repeating
        // happen in one place.
        std::optional<std::string> failure;
        std::shared_ptr<net::HttpFetch> fetch;
        try {
            const std::string version = Setting(kSoftVersion, engine::Application::version());
            schoolID = AllState::_schoolId.empty() ? Setting(kDefaultSchoolId, kDefaultSchoolIdValue)
                                                   : AllState::_schoolId;
            nlohmann::ordered_json body;
            body["softVersion"] = version;
            body["projectType"] = 3;
            body["schoolId"] = schoolID;
            // dump() throws when a text isn't valid UTF-8. The request is then never sent, fetch
            // stays null and the reply step is skipped.
            const std::string text = body.dump();
            engine::Log::Info(version + ":::版本号查询参数=:::" + text);

            engine::HttpRequest request = engine::HttpRequest::PostJson(url, text);
            request.Timeout(settings.GetDouble(kQueryTimeout, kDefaultQueryTimeout))
                .ConnectTimeout(settings.GetDouble(kConnectTimeout, kDefaultConnectTimeout));
            request.caFile = Setting(kCaFile, "");
            fetch = net::HttpDoor::Fetch(std::move(request));
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // Frames go on while the service answers.
        if (fetch) co_await fetch->op;
        if (!failure) {
            try {
                const engine::HttpResult& reply = fetch->result;
                if (!reply.ok) throw std::runtime_error(reply.error.empty() ? "request failed" : reply.error);
                Progress(1);
                engine::Log::Info("testtt 查询返回1=" + reply.body);
                // Has to come before the parse; a reply nested too deeply counts as a failed try.
                if (engine::JsonTooDeep(reply.body)) throw std::runtime_error("reply " + engine::JsonTooDeepReason());
                const nlohmann::json parsed = nlohmann::json::parse(reply.body);
                // The key is tested first because operator[] on a const json object requires it to
                // exist.
                if (!parsed.is_object() || !parsed.contains("result")) throw std::runtime_error("reply has no result");
                mResFixReceive.Init(parsed["result"]);
                engine::Log::Info("testtt 配置数据完成");
                engine::Log::Info("testtt 关闭wr");
                // Inside the try block on purpose: an exception while comparing the files also
                // counts as a failed try, and the whole list is fetched again.
                ProcessHotRes();
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        if (failure) {
            ++queryNum;
            engine::Log::Error("服务器资源初始化失败次数=" + std::to_string(queryNum) + ":" + *failure);
            // A failed try may have filled part of the list; clearing it keeps the download and
            // Load methods from working on half an answer.
            mResFixReceive.ServerList.clear();
            m_HotFixDic.clear();
            if (queryNum < 3) {
                engine::Log::Info("继续请求");
                continue;
            }
            engine::Log::Info("3次请求失败");
            queryNum = 0;
            FinishQuery(query, false);
            co_return;
        }
        queryNum = 0;
        FinishQuery(query, true);
        co_return;
    }
}

void ResFixManager::FinishQuery(const std::shared_ptr<Query>& query, bool ok) {
    // Cleared before the callbacks run, so one of them may start a new query.
    if (query_ == query) query_.reset();
    std::vector<std::function<void(bool)>> calls;
    // The callbacks are moved out first: one that calls QueryFile again then adds to the fresh
    // member list, not to the one being looped over.
    calls.swap(queryCalls_);
    // Set before Complete(), so whoever waits on the query finds the result ready. The callbacks
    // run before that.
    query->ok = ok;
    for (const auto& call : calls) call(ok);
    query->Complete();
}

// Sorts the server's list into files that are current and files to fetch. An outdated file is
// removed at once, so a later failed download leaves no old version for the Load methods to open.
void ResFixManager::ProcessHotRes() {
    engine::Log::Info("testtt 服务器资源列表");
    for (const ResFixReceiveData& entry : mResFixReceive.ServerList) {
        if (!IsPlainFileName(entry.resourceName)) {
            // Never a path outside the folder: nothing is deleted, written or opened for it.
            engine::Log::Error("testtt 资源名不可用作文件名, 下载失败: " + nlohmann::json(entry.resourceName).dump());
            // Counted because the entry is missing from m_HotFixDic, so StarDownLoad couldn't
            // otherwise tell that the set is incomplete.
            ++refusedNames_;
            continue;
        }
        const std::string path = DownLoadPath() + "/" + entry.resourceName;
        std::error_code ec;
        if (fs::exists(path, ec)) {
            std::optional<std::string> md5 = GetFileMD5(path);
            if (md5 && *md5 == entry.fileCheck) continue;
            // The open package has to go before its file does; otherwise OpenPackage would go on
            // serving the old content from its cache.
            ReleasePackage(path);
            fs::remove(path, ec);
            if (ec) engine::Log::Error("testtt 删除失败 " + path + ": " + ec.message());
        }
        Patch patch;
        patch.Name = entry.resourceName;
        patch.Url = entry.resourceUrl;
        patch.Md5 = entry.fileCheck;
        patch.Size = static_cast<float>(entry.fileSize);
        // m_HotFixDic is a list of pairs searched by name, which keeps the server's order. For a
        // repeated name the first entry wins.
        const bool known = std::any_of(m_HotFixDic.begin(), m_HotFixDic.end(),
                                       [&](const auto& item) { return item.first == patch.Name; });
        if (!known) m_HotFixDic.emplace_back(patch.Name, patch);
        engine::Log::Error("testtt 需要下载" + patch.Name);
    }
    Progress(1);
    engine::Log::Info("testtt 处理完毕 准备下载");
}

void ResFixManager::DownloadRes() {
    if (downloading_) {
        // One run at a time: the running one reports for both.
        engine::Log::Warning("testtt 下载进行中");
        return;
    }
    // Starts as true and is only ever lowered during the run, so a single failure decides the
    // final report.
    isloadAll = true;
    downloading_ = true;
    StartRoutine(StarDownLoad());
}

void ResFixManager::LoadFailse() { isloadAll = false; }

engine::Routine ResFixManager::StarDownLoad() {
    engine::Log::Info("testtt 处理下载 需要下载个数=" + std::to_string(m_HotFixDic.size()));
    // Refused names were never queued, yet the set is incomplete, so the run counts as failed even
    // if every transfer succeeds.
    if (refusedNames_ > 0) LoadFailse();
    {
        // Left-overs of an interrupted run.
        std::error_code ec;
        fs::remove_all(PartialFolder(), ec);
    }
    // A copy, because a query during the waits below clears and refills m_HotFixDic.
    const std::vector<std::pair<std::string, Patch>> pending = m_HotFixDic;
    for (const auto& item : pending) {
        auto download = DonwLoadRes(item.second);  // named: see the co_await note in engine/core/README.md
        co_await download;
    }
    // Cleared before the report, so the map manager may start another run from LoadFinish. With
    // nothing pending and no refused names, the run goes straight to that success report.
    downloading_ = false;
    if (isloadAll) {
        engine::Log::Info("所有资源下载成功");
        if (WebGlMger* map = Map()) map->LoadFinish();
    } else {
        engine::Log::Info("有资源下载失败");
        if (WebGlMger* map = Map()) map->NeedReload = true;
    }
}

// Fetches into the partial folder, checks the MD5 there and only then moves the file to its final
// name, so the download folder never holds an unfinished or unchecked file. Each failure removes
// the partial file if one was begun, marks the run as failed and returns; the next file is still
// tried.
engine::Routine ResFixManager::DonwLoadRes(Patch patch) {
    const std::string finalPath = DownLoadPath() + "/" + patch.Name;
    const std::string partPath = PartialFolder() + "/" + patch.Name;
    // The address comes from the server's list, so other schemes, such as local file addresses,
    // are refused before a request is built.
    if (!IsHttpUrl(patch.Url)) {
        engine::Log::Error("下载文件失败1:" + patch.Url);
        LoadFailse();
        co_return;
    }
    {
        std::error_code ec;
        // StarDownLoad removes the partial folder at the start of a run, so it has to be created
        // again here.
        fs::create_directories(PartialFolder(), ec);
        fs::create_directories(DownLoadPath(), ec);
    }
    const auto& settings = engine::Settings::Main();
    engine::HttpRequest request = engine::HttpRequest::Get(patch.Url);
    request.timeoutSeconds = 0.0;  // a package may be large: the low-speed limit guards a stalled transfer
    request.connectTimeoutSeconds = settings.GetDouble(kConnectTimeout, kDefaultConnectTimeout);
    request.lowSpeedBytesPerSecond = static_cast<long>(settings.GetInt64(kLowSpeedBytes, kDefaultLowSpeedBytes));
    request.lowSpeedSeconds = static_cast<long>(settings.GetInt64(kLowSpeedSeconds, kDefaultLowSpeedSeconds));
    request.caFile = Setting(kCaFile, "");
    request.download = engine::HttpDownload{partPath, true, {}};

    std::shared_ptr<net::HttpFetch> fetch = net::HttpDoor::Fetch(std::move(request));
    co_await fetch->op;
    const engine::HttpResult* result = &fetch->result;

    if (!result->ok) {
        engine::Log::Error("下载文件失败1:" + patch.Url + " " + result->error);
        RemoveQuietly(partPath);
        LoadFailse();
        co_return;
    }
    // A successful reply without any content is still a failure, since an empty file is no
    // package.
    if (result->downloaded <= 0) {
        engine::Log::Error("下载文件失败2:" + patch.Url);
        RemoveQuietly(partPath);
        LoadFailse();
        co_return;
    }
    std::optional<std::string> md5 = GetFileMD5(partPath);
    if (!md5 || !SameHexText(*md5, patch.Md5)) {
        engine::Log::Error("下载文件校验失败:" + patch.Url + " md5=" + md5.value_or("") + " fileCheck=" + patch.Md5);
        RemoveQuietly(partPath);
        LoadFailse();
        co_return;
    }
    // Drops a package still open from the old file, so the next OpenPackage reads the new one.
    ReleasePackage(finalPath);
    std::error_code ec;
    // Both folders lie under the persistent data folder, which normally makes this a move within
    // one file system; a rename across file systems would fail and end in the branch below.
    fs::rename(partPath, finalPath, ec);
    if (ec) {
        engine::Log::Error("下载文件保存失败:" + finalPath + ": " + ec.message());
        RemoveQuietly(partPath);
        LoadFailse();
        co_return;
    }
    engine::Log::Info("下载文件成功:" + patch.Url);
    Progress(1);
}

// Each path is opened once and then shared by the Load methods. An entry that was unloaded
// meanwhile is dropped and the file opened afresh. A failure isn't cached, so a later call tries
// again.
std::shared_ptr<engine::ContentPackage> ResFixManager::OpenPackage(const std::string& path, std::string* error) {
    auto it = opened_.find(path);
    if (it != opened_.end()) {
        if (it->second && it->second->isLoaded()) return it->second;
        opened_.erase(it);
    }
    std::shared_ptr<engine::ContentPackage> package = engine::ContentPackage::LoadFromFile(path, error);
    if (package) opened_[path] = package;
    return package;
}

void ResFixManager::ReleasePackage(const std::string& path) {
    auto it = opened_.find(path);
    if (it == opened_.end()) return;
    // Objects made from it stay usable; the new file opens under the same name.
    if (it->second) it->second->Unload(false);
    opened_.erase(it);
}

// Answers with pairs of key and package, where a null package marks a scene without usable
// content. An empty server list gives no value at all, which the receiver can tell from a list of
// null packages.
void ResFixManager::LoadSchool(const std::function<void(std::optional<SchoolPackages>)>& load) {
    const auto& list = mResFixReceive.ServerList;
    if (list.empty()) {
        engine::Log::Error("ServerSchookList.cout=0");
        if (load) load(std::nullopt);
        return;
    }
    SchoolPackages packages;
    auto find = [&](const std::string& key) {
        return std::find_if(packages.begin(), packages.end(), [&](const auto& item) { return item.first == key; });
    };
    if (const std::vector<ScenesDataJsonClass>* scenes = ServerDataContainer::Instance().ScenesData()) {
        // Every known scene key gets a place first, without a package and once even if repeated;
        // the loop below fills in those that have a file.
        for (const ScenesDataJsonClass& scene : *scenes)
            if (find(scene.scenes_key) == packages.end()) packages.emplace_back(scene.scenes_key, nullptr);
    }
    for (const ResFixReceiveData& entry : list) {
        if (entry.resourceType != 1) continue;
        if (!IsPlainFileName(entry.resourceName)) continue;
        // Upper case, because the name is matched exactly against the scene keys: the resource
        // "school_a" fills the key "SCHOOL_A". After the loop the member holds the name of the
        // last school entry.
        schoolName = Upper(entry.resourceName);
        const std::string path = DownLoadPath() + "/" + entry.resourceName;
        engine::Log::Info("school=" + path);
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            // A missing file still gets its key, with a null package, so the receiver sees that it
            // was listed.
            if (find(schoolName) == packages.end()) packages.emplace_back(schoolName, nullptr);
            engine::Log::Error("服务器资源列表没有驾校场景资源,或驾校文件不存在 school=" + path);
            continue;
        }
        std::string error;
        std::shared_ptr<engine::ContentPackage> package = OpenPackage(path, &error);
        if (!package) {
            engine::Log::Error("加载 " + path + " 失败");
            if (!error.empty()) engine::Log::Error(error);
        } else if (package->assetCount() == 0) {
            engine::Log::Error("ab包没有资源内容");
        } else if (auto it = find(schoolName); it != packages.end()) {
            it->second = package;
        }
    }
    if (load) load(std::move(packages));
}

// Uses only the first entry of type 0; further ones are ignored. Whatever goes wrong, load is
// still called, with null.
void ResFixManager::LoadCar(const std::function<void(std::shared_ptr<engine::Prefab>)>& load) {
    const auto& list = mResFixReceive.ServerList;
    auto car = std::find_if(list.begin(), list.end(), [](const ResFixReceiveData& e) { return e.resourceType == 0; });
    if (car == list.end()) {
        if (!list.empty()) engine::Log::Error("服务器资源列表没有car");
        if (load) load(nullptr);
        return;
    }
    if (!IsPlainFileName(car->resourceName)) {
        if (load) load(nullptr);
        return;
    }
    const std::string path = DownLoadPath() + "/" + car->resourceName;
    engine::Log::Info(path);
    std::error_code ec;
    std::shared_ptr<engine::Prefab> prefab;
    if (fs::is_regular_file(path, ec)) {
        std::string error;
        if (auto package = OpenPackage(path, &error)) {
            if (package->assetCount() > 0) prefab = package->LoadFirstAsset<engine::Prefab>(&error);
        }
        if (!prefab && !error.empty()) engine::Log::Error(error);
    }
    if (load) load(prefab);
}

// Collects one template from each usable entry of type 2. An empty server list gives no value,
// while a list without usable audio gives an empty vector. Entries that fail are skipped without
// ending the loop.
void ResFixManager::LoadAudio(const std::function<void(std::optional<std::vector<engine::Prefab>>)>& load) {
    const auto& list = mResFixReceive.ServerList;
    if (list.empty()) {
        if (load) load(std::nullopt);
        return;
    }
    std::vector<engine::Prefab> voices;
    for (const ResFixReceiveData& entry : list) {
        if (entry.resourceType != 2 || !IsPlainFileName(entry.resourceName)) continue;
        const std::string path = DownLoadPath() + "/" + entry.resourceName;
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) continue;
        std::string error;
        std::shared_ptr<engine::ContentPackage> package = OpenPackage(path, &error);
        if (!package || package->assetCount() == 0) continue;
        std::shared_ptr<engine::Prefab> prefab = package->LoadFirstAsset<engine::Prefab>(&error);
        // Both the pointer and the prefab it leads to are tested, as a loaded prefab can itself be
        // empty.
        if (!prefab || !*prefab) continue;
        // The template's audio source names its clip; decoding the package's
        // clips keeps them alive (the package holds them) for its copies.
        for (const std::string& name : package->GetAllAssetNames()) {
            if (auto info = package->Find(name); info && info->type == "audio")
                package->LoadAsset<engine::AudioClip>(name);
        }
        // The name is changed in a copy of the JSON, so the package's own prefab keeps its name
        // while the new one carries the resource name from the server's list.
        nlohmann::json renamed = prefab->Json();
        renamed["name"] = entry.resourceName;
        voices.emplace_back(std::move(renamed), prefab->Path());
    }
    if (load) load(std::move(voices));
}
