#pragma once
// The live per-school content updater: asks the resource service which
// content packages the school needs for this software version, keeps those
// already in the persistent "DownLoad" folder whose MD5 matches, downloads
// the others one after another, and later opens the school scene, car
// template and voice-prompt packages. Main thread only.
//
// A name from the service becomes a file name only when it is one plain path
// component; a download goes to a temporary file that must hash to the
// listed MD5 before it is renamed into place.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/Patch.h"
#include "content/ResFixReceive.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/Prefab.h"
#include "engine/core/Routine.h"
#include "engine/packages/ContentPackage.h"
#include "foundation/SceneSingleton.h"

class ResFixManager : public qorvi::Common::SceneSingleton<ResFixManager> {
public:
    // Settings (engine::Settings::Main()) and their defaults.
    static constexpr const char* kApiBaseFormal = "content.apiBaseFormal";
    static constexpr const char* kApiBaseTest = "content.apiBaseTest";
    static constexpr const char* kDefaultSchoolId = "content.defaultSchoolId";
    static constexpr const char* kSoftVersion = "content.softVersion";  // default: the application's version
    static constexpr const char* kQueryTimeout = "content.queryTimeout";                // seconds
    static constexpr const char* kConnectTimeout = "content.connectTimeout";            // seconds
    static constexpr const char* kLowSpeedBytes = "content.lowSpeedBytesPerSecond";
    static constexpr const char* kLowSpeedSeconds = "content.lowSpeedSeconds";
    static constexpr const char* kCaFile = "content.caFile";  // extra trust anchor for https

    static constexpr const char* kDefaultApiBaseFormal = "https://api.device-service.invalid/";
    static constexpr const char* kDefaultApiBaseTest = "http://test-api.device-service.invalid/";
    static constexpr const char* kDefaultSchoolIdValue = "1000000000000000001";
    static constexpr double kDefaultQueryTimeout = 15.0;
    static constexpr double kDefaultConnectTimeout = 10.0;
    static constexpr long kDefaultLowSpeedBytes = 1;
    static constexpr long kDefaultLowSpeedSeconds = 30;

    // Scene key -> opened school package (none when it is not on the device),
    // in insertion order.
    using SchoolPackages = std::vector<std::pair<std::string, std::shared_ptr<engine::ContentPackage>>>;

    std::string schoolID;
    int queryNum = 0;
    ResFixReceive mResFixReceive;
    std::string schoolName;
    // Pending downloads by name, in insertion order.
    std::vector<std::pair<std::string, Patch>> m_HotFixDic;
    bool isloadAll = true;

    // The persistent data path + "/DownLoad".
    static std::string DownLoadPath();
    // The file's MD5 as 32 lower-case hex digits; none (and an error line) on failure.
    static std::optional<std::string> GetFileMD5(const std::string& path);
    // 16 digest bytes as lower-case hex pairs.
    static std::string FormatMD5(const unsigned char* digest);
    // One path component: not empty, not "." or "..", no "/", "\\", NUL or
    // other control characters.
    static bool IsPlainFileName(std::string_view name);

    // The resource-list query a routine awaits; `ok` once it is done.
    struct Query : engine::AsyncOperation {
        bool ok = false;
    };
    // Queries the resource list (at most three attempts; frames go on
    // meanwhile) and prepares the downloads; call(true) on success,
    // call(false) after the third failure, then the operation completes.
    // A call while a query is under way joins it: one request at a time.
    std::shared_ptr<Query> QueryFile(std::function<void(bool)> call = {});
    // Starts the download run; it ends with WebGlMger::LoadFinish when every
    // download succeeded, else by setting WebGlMger::NeedReload.
    void DownloadRes();
    // The run is under way.
    bool Downloading() const { return downloading_; }

    void LoadSchool(const std::function<void(std::optional<SchoolPackages>)>& load);
    void LoadCar(const std::function<void(std::shared_ptr<engine::Prefab>)>& load);
    void LoadAudio(const std::function<void(std::optional<std::vector<engine::Prefab>>)>& load);

protected:
    void Awake() override;

private:
    // The URL of the resource-list query for the environment index.
    static std::string QueryUrl(int environment);
    engine::Routine RunQuery(std::shared_ptr<Query> query);
    void FinishQuery(const std::shared_ptr<Query>& query, bool ok);
    void ProcessHotRes();
    engine::Routine StarDownLoad();
    engine::Routine DonwLoadRes(Patch patch);
    void LoadFailse();
    // The package of that file, re-used while it stays open.
    std::shared_ptr<engine::ContentPackage> OpenPackage(const std::string& path, std::string* error);
    // Closes a package opened from `path` (its file is about to be replaced).
    void ReleasePackage(const std::string& path);

    // Entries of the last list whose name cannot be a file name.
    int refusedNames_ = 0;
    bool downloading_ = false;
    std::map<std::string, std::shared_ptr<engine::ContentPackage>> opened_;
    std::shared_ptr<Query> query_;
    std::vector<std::function<void(bool)>> queryCalls_;
};
