// The live content updater against the simulator's resource service, with
// the sample school's packages as the build packed them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "content/ResFixManager.h"
#include "devicesim/ResourceService.h"
#include "devicesim/Server.h"
#include "devicesim/TestCertificates.h"
#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Loop.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneObject.h"
#include "engine/packages/ContentPackage.h"
#include "engine/packages/PackageBuilder.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponentTypes.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/ServerDataContainer.h"

namespace fs = std::filesystem;
using devicesim::ResourceEntry;
using devicesim::ResourceService;

namespace {

// Build output that the tests only read: SetUp copies the packages into a folder of the test's
// own, so a test may overwrite or add served files without spoiling the next run.
const fs::path kPackages = fs::path(GS_BINARY_DIR) / "assets/school/packages";
const fs::path kDescription = fs::path(GS_SOURCE_DIR) / "assets/school/school.json";

// Settings are shared by the whole process. TearDown removes these keys, including the ones a
// single test sets, such as the CA file or the low-speed time. A new key used by a test belongs
// here too, or it leaks into the next test.
const char* kSettingKeys[] = {ResFixManager::kApiBaseTest, ResFixManager::kApiBaseFormal, ResFixManager::kSoftVersion,
                              ResFixManager::kCaFile, ResFixManager::kDefaultSchoolId, ResFixManager::kLowSpeedSeconds};

// Fixture with a simulated server, a resource service on top of it, a map object that receives the
// updater's progress, and a private folder for served and downloaded files. A typical test changes
// the service's entries, calls Query and Download (or Sync for both), then judges the result from
// the stored files, the requests the server recorded and the map's NeedReload.
class ContentUpdater : public testing::Test {
protected:
    ContentUpdater() { engine::Log::SetStderr(false); }

    void SetUp() override {
        ASSERT_TRUE(fs::exists(kPackages / "Car")) << "sample packages not built: " << kPackages;
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Parameterized tests have slashes in both names, as in "Kinds/ContentUpdaterBadDownload".
        // Replacing them keeps root_ a single folder directly under the temp directory, and the
        // process id keeps parallel test processes apart.
        for (char& c : name)
            if (c == '/') c = '_';
        root_ = fs::temp_directory_path() / ("gs-content-" + std::to_string(getpid()) + "-" + name);
        // A process id can come round again, so leftovers under the same name are cleared before
        // the folders are made.
        fs::remove_all(root_);
        fs::create_directories(root_ / "persist");
        fs::create_directories(Served());
        for (const auto& file : fs::directory_iterator(kPackages)) fs::copy_file(file.path(), Served() / file.path().filename());

        // Downloads land below this path, so it has to be set before the updater is used. Stored
        // and Partial build their paths from the same folder.
        engine::Application::SetPersistentDataPath((root_ / "persist").string());
        auto& settings = engine::Settings::Main();
        settings.Set(ResFixManager::kApiBaseTest, sim_.HttpUrl("/"));
        settings.Set(ResFixManager::kSoftVersion, "2.3.4");
        // These are statics that outlive a test. Scene 0 makes the updater query the test base set
        // above, and an empty school id makes it fall back to the default one.
        AllState::_nowScene = 0;
        AllState::_schoolId.clear();
        // LoadSchool takes its scene keys from this shared data, so a test that needs scenes must
        // call SetScenes itself.
        ServerDataContainer::Instance()._ServerConfigResData.reset();

        resources_ = std::make_unique<ResourceService>(sim_, Served().string());
        resources_->SetEntries(ResourceService::ReadDescription(kDescription.string()));

        // Registered before a test instantiates the car, area or voice templates, whose objects
        // carry such components.
        engine::ui::RegisterComponentTypes();
        engine::RegisterRenderComponents();
        engine::RegisterAudioComponents();
        map_ = engine::SceneObject::Create("WebGlMger")->AddComponent<WebGlMger>();
        updater_ = ResFixManager::Instance();
    }

    void TearDown() override {
        // Packages a test opened are unloaded before the folder that holds their files is deleted.
        engine::ContentPackage::UnloadAllPackages(false);
        for (const char* key : kSettingKeys) engine::Settings::Main().Remove(key);
        AllState::_nowScene = 0;
        ServerDataContainer::Instance()._ServerConfigResData.reset();
        // With an error code the removal reports failure instead of throwing, so a leftover folder
        // can't turn a passed test into a failed one.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path Served() const { return root_ / "served"; }
    fs::path Stored(const std::string& name) const { return root_ / "persist" / "DownLoad" / name; }
    // Folder for transfers still under way. After a run, good or bad, the tests expect it to be
    // absent or empty.
    fs::path Partial() const { return root_ / "persist" / "DownLoad.partial"; }

    // QueryFile's answer; it must answer exactly once.
    bool Query() {
        // Both locals are written by the callback while the loop below steps frames, so they are
        // read after the query is done.
        int calls = 0;
        bool ok = false;
        auto query = updater_->QueryFile([&](bool result) {
            ++calls;
            ok = result;
        });
        // The reply comes over a real connection, so the wait is bounded by 60 s of real time
        // while the engine sees steps of 1/30 s.
        loop_.StepUntilReal([&] { return query->IsDone(); }, 1.0f / 30.0f, 60.0);
        EXPECT_TRUE(query->IsDone());
        EXPECT_EQ(calls, 1);
        // The result is given twice, in the callback and in the query object, and the two must
        // agree.
        EXPECT_EQ(query->ok, ok);
        return ok;
    }

    // Names the last query marked for download. The tests compare this with an empty or one-name
    // list or look for a single name, so the dictionary's order doesn't matter.
    std::vector<std::string> Pending() const {
        std::vector<std::string> names;
        for (const auto& [name, patch] : updater_->m_HotFixDic) names.push_back(name);
        return names;
    }

    // Runs frames until the download run ended (real time, for the transfers).
    void Download() {
        updater_->DownloadRes();
        loop_.StepUntilReal([&] { return !updater_->Downloading(); }, 1.0f / 30.0f, 20.0);
        // A failed ASSERT leaves this helper, not the test that called it. It also needs a
        // function returning void, which is why the outcome is read from the map and the log
        // instead of a return value.
        ASSERT_FALSE(updater_->Downloading()) << "download run did not end";
    }

    // Queries and downloads; true when the run reported LoadFinish.
    bool Sync() {
        // Capturing starts before the query, so a finish message from an earlier run can't count
        // for this one.
        engine::LogCapture log;
        if (!Query()) return false;
        Download();
        return log.Contains("资源下载完毕,开始加载") && !map_->NeedReload;
    }

    // Counts file requests since the simulator started, so a second run adds to the first and
    // tests compare against an earlier count. A URL outside the files prefix, such as "/slow/Car",
    // isn't counted.
    int FileGets() const {
        int n = 0;
        for (const auto& r : sim_.Requests())
            if (r.method == "GET" && r.path.rfind(ResourceService::kFilesPrefix, 0) == 0) ++n;
        return n;
    }

    // Works on a copy of the list and hands it back whole. The change is applied to each entry
    // with that name, and an unknown name leaves the list as it was.
    void SetEntry(const std::string& name, const std::function<void(ResourceEntry&)>& change) {
        auto entries = resources_->Entries();
        for (auto& e : entries)
            if (e.resourceName == name) change(e);
        resources_->SetEntries(entries);
    }

    // Replaces the scene list that LoadSchool reads. The order of the keys matters, since packages
    // are handed over in that order.
    void SetScenes(const std::vector<std::string>& keys) {
        ConfigResultDataJsonClass config;
        for (const auto& key : keys) {
            ScenesDataJsonClass scene;
            scene.scenes_key = key;
            config.scenes.push_back(scene);
        }
        ServerDataContainer::Instance()._ServerConfigResData = config;
    }

    // Uses the service's hash and not the updater's, so file comparisons don't depend on the code
    // under test.
    static std::string Md5(const fs::path& path) { return ResourceService::FileMd5(path.string()); }

    engine::Loop loop_{engine::ManualClock{}};
    // Members are destroyed in reverse order, so resources_ goes before the server it was built
    // on. Keep sim_ declared ahead of it.
    devicesim::Server sim_;
    std::unique_ptr<ResourceService> resources_;
    fs::path root_;
    WebGlMger* map_ = nullptr;
    ResFixManager* updater_ = nullptr;
};

// The first run must fetch each entry and the second none. The progress value is capped at 98: 4
// entries would give 2 + 4 = 6, while 100 entries would give 102 and so stay at 98.
TEST_F(ContentUpdater, FirstStartDownloadsEverythingAndTheNextDownloadsNothing) {
    ASSERT_TRUE(Sync());
    const auto entries = resources_->Entries();
    for (const auto& e : entries) {
        ASSERT_TRUE(fs::is_regular_file(Stored(e.resourceName))) << e.resourceName;
        EXPECT_EQ(Md5(Stored(e.resourceName)), Md5(Served() / e.resourceName)) << e.resourceName;
    }
    EXPECT_EQ(FileGets(), static_cast<int>(entries.size()));
    EXPECT_TRUE(!fs::exists(Partial()) || fs::is_empty(Partial()));
    // One step for the reply, one for the check, one per download.
    EXPECT_EQ(map_->per, static_cast<int>(std::min<std::size_t>(2 + entries.size(), 98)));

    // Fetching the same bytes again would leave the MD5 unchanged, so the write time is what shows
    // that the file was left alone.
    const auto before = fs::last_write_time(Stored("Car"));
    ASSERT_TRUE(Sync());
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(FileGets(), static_cast<int>(entries.size()));
    EXPECT_EQ(fs::last_write_time(Stored("Car")), before);
}

TEST_F(ContentUpdater, QueryBodyNamesVersionProjectAndDefaultSchool) {
    ASSERT_TRUE(Query());
    std::string body;
    for (const auto& r : sim_.Requests())
        if (r.path == ResourceService::kPath) body = r.body;
    // Compared as raw text, so the order of the fields is fixed too, and so is projectType being a
    // number while schoolId is a string.
    EXPECT_EQ(body, R"({"softVersion":"2.3.4","projectType":3,"schoolId":"1000000000000000001"})");
    EXPECT_EQ(updater_->schoolID, "1000000000000000001");

    // A school id that is set takes precedence over the default one.
    AllState::_schoolId = "42";
    ASSERT_TRUE(Query());
    EXPECT_EQ(updater_->schoolID, "42");
}

TEST_F(ContentUpdater, ChangedPackageIsDownloadedAgainAndReplacesTheOldFile) {
    SetScenes({"AREA1", "AREA2"});
    ASSERT_TRUE(Sync());
    // Held until the test ends, so the first package is still open while its file is replaced and
    // the new one is loaded.
    std::shared_ptr<engine::ContentPackage> oldArea2;
    updater_->LoadSchool([&](auto map) {
        ASSERT_TRUE(map);
        for (auto& [key, package] : *map)
            if (key == "AREA2") oldArea2 = package;
    });
    // No frame runs between the call and this check, so LoadSchool must have called back before it
    // returned. The check also covers an early exit from the lambda, whose own ASSERT ends just
    // the lambda.
    ASSERT_TRUE(oldArea2);
    EXPECT_FALSE(oldArea2->Contains("Changed"));

    // Builds a different package under the same name. "Changed" is the marker that tells it from
    // the sample, which was just shown not to contain it.
    engine::PackageBuilder builder("Area2");
    std::string error;
    ASSERT_TRUE(builder.AddText("Area2.prefab.json", R"({"name":"Area2","children":[{"name":"Changed"}]})", error,
                                "template"))
        << error;
    ASSERT_TRUE(builder.AddText("Changed.txt", "new ground", error)) << error;
    ASSERT_TRUE(builder.WriteToFile((Served() / "Area2").string(), error)) << error;
    const int gets = FileGets();

    // The entries aren't set again after the rewrite, so the check the service announces has to
    // follow the served file for Area2 to become pending.
    ASSERT_TRUE(Query());
    EXPECT_EQ(Pending(), std::vector<std::string>{"Area2"});
    Download();
    EXPECT_FALSE(map_->NeedReload);
    // One more request than before: the unchanged packages are not fetched again.
    EXPECT_EQ(FileGets(), gets + 1);
    EXPECT_EQ(Md5(Stored("Area2")), Md5(Served() / "Area2"));

    // The file was replaced under an open package: the new one opens and is handed over.
    std::shared_ptr<engine::ContentPackage> newArea2;
    updater_->LoadSchool([&](auto map) {
        ASSERT_TRUE(map);
        for (auto& [key, package] : *map)
            if (key == "AREA2") newArea2 = package;
    });
    ASSERT_TRUE(newArea2);
    EXPECT_TRUE(newArea2->Contains("Changed"));
}

// One way to break the entry for Car. spoil may change the entry, add files to the served folder,
// or both, and label becomes the end of the test's name, so it has to be a valid name part.
struct BadDownload {
    const char* label;
    std::function<void(ResourceEntry&, const fs::path& served)> spoil;
    // Found by GoogleTest through the argument's type, so a failure prints the label instead of
    // the raw bytes of the struct.
    friend void PrintTo(const BadDownload& b, std::ostream* os) { *os << b.label; }
};

class ContentUpdaterBadDownload : public ContentUpdater, public testing::WithParamInterface<BadDownload> {};

TEST_P(ContentUpdaterBadDownload, IsRejectedAndAsksForAReload) {
    ResourceEntry car;
    for (const auto& e : resources_->Entries())
        if (e.resourceName == "Car") car = e;
    SetEntry("Car", [&](ResourceEntry& e) { GetParam().spoil(e, Served()); });
    // A stale file of that name is deleted before the download.
    fs::create_directories(Stored("").parent_path());
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the query looks at the folder.
    std::ofstream(Stored("Car")) << "stale";

    engine::LogCapture log;
    ASSERT_TRUE(Query());
    // Checked between the two calls on purpose: the query itself removes the outdated file, so a
    // failed download can't leave it behind to be loaded.
    EXPECT_FALSE(fs::exists(Stored("Car")));
    Download();
    EXPECT_TRUE(map_->NeedReload);
    EXPECT_TRUE(log.Contains("有资源下载失败"));
    EXPECT_FALSE(log.Contains("资源下载完毕,开始加载"));
    EXPECT_FALSE(fs::exists(Stored("Car")));
    EXPECT_TRUE(!fs::exists(Partial()) || fs::is_empty(Partial()));
    // The others still arrived.
    EXPECT_TRUE(fs::is_regular_file(Stored("Area1")));
}

// The kinds fail at different points. WrongMd5 transfers a whole file that doesn't match the
// announced check, NotFound and EmptyBody bring no usable content, and the last two name a scheme
// other than HTTP. QuotedFtp adds quotes, which the updater strips when it reads the list, so
// quoting must not hide the scheme.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ContentUpdaterBadDownload,
    testing::Values(
        BadDownload{"WrongMd5", [](ResourceEntry& e, const fs::path&) { e.fileCheck = std::string(32, '0'); }},
        BadDownload{"NotFound", [](ResourceEntry& e, const fs::path&) { e.file = "missing"; }},
        BadDownload{"EmptyBody",
                    [](ResourceEntry& e, const fs::path& served) {
                        // Opening the stream and dropping it at once leaves a file of zero bytes
                        // to serve.
                        std::ofstream(served / "empty");
                        e.file = "empty";
                    }},
        BadDownload{"FileScheme", [](ResourceEntry& e, const fs::path&) { e.resourceUrl = "file:///etc/hostname"; }},
        BadDownload{"QuotedFtp", [](ResourceEntry& e, const fs::path&) { e.resourceUrl = "\"ftp://127.0.0.1/Car\""; }}),
    [](const auto& info) { return std::string(info.param.label); });

class ContentUpdaterBadName : public ContentUpdater, public testing::WithParamInterface<const char*> {};

TEST_P(ContentUpdaterBadName, IsNeverUsedAsAPath) {
    const std::string name = GetParam();
    // Something the name would reach if it were joined to the folder.
    const fs::path victim = root_ / "persist" / "victim";
    // For "../victim" the joined path would be persist/DownLoad/../victim, which is this file. Its
    // text is read back at the end to show that it was neither replaced nor deleted.
    std::ofstream(victim) << "keep me";
    auto entries = resources_->Entries();
    ResourceEntry bad;
    bad.id = "999";
    bad.resourceType = 1;
    bad.resourceName = name;
    // The entry points at a package that is really served, so the name alone is the reason for
    // refusing it.
    bad.file = "Area1";
    entries.push_back(bad);
    resources_->SetEntries(entries);

    engine::LogCapture log;
    ASSERT_TRUE(Query());
    for (const auto& pending : Pending()) EXPECT_NE(pending, name);
    Download();
    EXPECT_TRUE(map_->NeedReload);
    EXPECT_TRUE(log.Contains("资源名不可用作文件名"));
    // One request fewer than there are entries: the bad name is dropped before anything is
    // fetched, while the run still goes through the others and then asks for a reload.
    EXPECT_EQ(FileGets(), static_cast<int>(entries.size()) - 1);
    std::ifstream in(victim);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
    EXPECT_TRUE(fs::is_regular_file(Stored("Area1")));
}

// Covers parent steps, the folder itself, the empty name, both kinds of slash, control characters
// and an absolute path. The last matters because joining a folder with "/abs" using
// std::filesystem gives "/abs" and drops the folder.
INSTANTIATE_TEST_SUITE_P(Names, ContentUpdaterBadName,
                         testing::Values("../victim", "..", ".", "", "sub/Area1", "..\\victim", "Area\x01", "Area\x7f",
                                         "/abs"));

TEST(ResFixManagerNames, PlainComponentsOnly) {
    EXPECT_TRUE(ResFixManager::IsPlainFileName("Area1"));
    EXPECT_TRUE(ResFixManager::IsPlainFileName("car.v2.pkg"));
    // Two leading dots are fine as long as more follows; it is the whole names "." and ".." that
    // are refused.
    EXPECT_TRUE(ResFixManager::IsPlainFileName("..a"));
    EXPECT_TRUE(ResFixManager::IsPlainFileName("驾校"));
    // The length is given because a plain literal would end at the zero byte and test the valid
    // name "a" instead.
    EXPECT_FALSE(ResFixManager::IsPlainFileName(std::string("a\0b", 3)));
}

TEST_F(ContentUpdater, ThreeFailedQueriesAnswerFalseOnceThenReset) {
    // Enough failures to use up the three attempts of one query. The caller sees a single false,
    // since Query also checks that the callback ran once.
    resources_->FailNext(3);
    engine::LogCapture log;
    EXPECT_FALSE(Query());
    EXPECT_EQ(resources_->QueryCount(), 3);
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(log.Contains("服务器资源初始化失败次数=" + std::to_string(i) + ":"));
    // Two retries for three attempts: the message comes after the first and the second failure,
    // and the third gives up instead.
    EXPECT_EQ(log.Count("继续请求"), 2u);
    EXPECT_EQ(log.Count("3次请求失败"), 1u);
    // The attempt counter has to return to zero, or the next query would start with its attempts
    // already used.
    EXPECT_EQ(updater_->queryNum, 0);
    EXPECT_TRUE(updater_->mResFixReceive.ServerList.empty());

    resources_->FailNext(1);
    EXPECT_TRUE(Query());
    // 3 failed requests from the first query, then 1 failure and 1 success from the second, make
    // 5.
    EXPECT_EQ(resources_->QueryCount(), 5);
}

// A slow list never holds up a frame: the query returns at once, frames go
// on, and the answer comes exactly once, later. A second caller meanwhile
// joins the same request.
TEST_F(ContentUpdater, ASlowListLeavesTheFramesRunning) {
    // Long enough for the second call below to find the first request still open. The test steps
    // frames itself instead of using Query, because it looks at the state in between.
    resources_->SetReplyDelay(std::chrono::milliseconds(1000));
    int calls = 0;
    auto query = updater_->QueryFile([&](bool ok) {
        ++calls;
        EXPECT_TRUE(ok);
    });
    EXPECT_FALSE(query->IsDone());
    EXPECT_EQ(calls, 0);
    // Joining returns the same query object and still registers the second callback. That is why
    // calls ends at 2 while the service sees one request.
    auto joined = updater_->QueryFile([&](bool) { ++calls; });
    EXPECT_EQ(joined, query);
    int frames = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!query->IsDone() && std::chrono::steady_clock::now() < until) {
        loop_.Step(1.0f / 30.0f);
        ++frames;
        // With a 5 ms pause per turn, at most about 200 frames fit into the delay. The bound of 5
        // below leaves room for a slow machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(query->IsDone());
    EXPECT_TRUE(query->ok);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(resources_->QueryCount(), 1);
    // The reply took 1 s: frames kept coming meanwhile.
    EXPECT_GE(frames, 5);
}

TEST_F(ContentUpdater, UnreadableListsFailTheAttempt) {
    // A list entry without "fileCheck" fails each attempt.
    sim_.Handle("POST", ResourceService::kPath, [](const devicesim::RecordedRequest&) {
        return devicesim::HttpReply::Json(
            R"({"code":0,"msg":"OK","result":[{"id":"1","resourceType":"1","resourceKey":"k","resourceName":"A",)"
            R"("resourceUrl":"http://127.0.0.1/A","fileSize":"12"}]})");
    });
    // The handler set on the simulator answers in place of the service and stays in force, so each
    // retry gets the same unreadable list and the query ends in false.
    EXPECT_FALSE(Query());
    sim_.Handle("POST", ResourceService::kPath, [](const devicesim::RecordedRequest&) {
        // Here the fields are complete, but resourceType is a word where a number is needed, so
        // the conversion fails the attempt.
        return devicesim::HttpReply::Json(
            R"({"code":0,"msg":"OK","result":[{"id":"1","resourceType":"one","resourceKey":"k","resourceName":"A",)"
            R"("resourceUrl":"http://127.0.0.1/A","fileCheck":"x","fileSize":"12"}]})");
    });
    EXPECT_FALSE(Query());
    sim_.Handle("POST", ResourceService::kPath, [](const devicesim::RecordedRequest&) {
        // This list is accepted although its types are mixed: the numeric id 1 is read as "1", the
        // text "2" as the number 2, and the quotes inside the URL are removed.
        return devicesim::HttpReply::Json(
            R"({"code":0,"msg":"OK","result":[{"id":1,"resourceType":"2","resourceKey":"k","resourceName":"A",)"
            R"("resourceUrl":"\"http://127.0.0.1/A\"","fileCheck":"x","fileSize":12}]})");
    });
    EXPECT_TRUE(Query());
    ASSERT_EQ(updater_->mResFixReceive.ServerList.size(), 1u);
    const auto& e = updater_->mResFixReceive.ServerList[0];
    EXPECT_EQ(e.id, "1");
    EXPECT_EQ(e.resourceType, 2);
    EXPECT_EQ(e.resourceUrl, "http://127.0.0.1/A");
    EXPECT_EQ(e.fileSize, 12);
}

TEST_F(ContentUpdater, EachQueryStartsFromTheServiceList) {
    ASSERT_TRUE(Query());
    const std::size_t all = updater_->mResFixReceive.ServerList.size();
    auto entries = resources_->Entries();
    // With a shorter list, a query that appended to the previous result instead of replacing it
    // would end with more than two entries.
    entries.resize(2);
    resources_->SetEntries(entries);
    ASSERT_TRUE(Query());
    ASSERT_EQ(updater_->mResFixReceive.ServerList.size(), 2u);
    // Guards the test itself: had the sample held just two entries from the start, the size check
    // above would prove nothing.
    EXPECT_LT(2u, all);
}

TEST_F(ContentUpdater, DuplicateNamesDownloadOnceFromTheFirstUrl) {
    auto entries = resources_->Entries();
    ResourceEntry dup = entries.front();
    dup.id = "777";
    // The second entry's URL leads nowhere, so using it would make the run fail. Success together
    // with one request fewer than there are entries shows that the first URL was taken, once.
    dup.resourceUrl = sim_.HttpUrl("/nowhere");
    entries.push_back(dup);
    resources_->SetEntries(entries);
    ASSERT_TRUE(Sync());
    EXPECT_EQ(FileGets(), static_cast<int>(entries.size()) - 1);
}

// The check after a transfer ignores case, but the comparison that decides whether a stored file
// is kept does not. A list in upper case therefore makes Car pending again on the next query,
// although its content is right.
TEST_F(ContentUpdater, UpperCaseCheckIsAcceptedAfterDownloadButNeverKept) {
    SetEntry("Car", [&](ResourceEntry& e) {
        std::string md5 = Md5(Served() / "Car");
        // The cast to unsigned char is needed because std::toupper is undefined for negative
        // values, which a plain char may hold.
        for (char& c : md5) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        e.fileCheck = md5;
    });
    ASSERT_TRUE(Sync());
    EXPECT_TRUE(fs::is_regular_file(Stored("Car")));
    ASSERT_TRUE(Query());
    EXPECT_EQ(Pending(), std::vector<std::string>{"Car"});
}

TEST_F(ContentUpdater, StalledDownloadGivesUpAfterTheLowSpeedTime) {
    sim_.Handle("GET", "/slow/Car", [](const devicesim::RecordedRequest&) {
        devicesim::HttpReply reply = devicesim::HttpReply::Text("late");
        // The reply would come after 8 s, the low-speed limit is 1 s and the run must end within 6
        // s. The run therefore can't have ended because the late reply arrived.
        reply.delay = std::chrono::milliseconds(8000);
        return reply;
    });
    SetEntry("Car", [&](ResourceEntry& e) { e.resourceUrl = sim_.HttpUrl("/slow/Car"); });
    engine::Settings::Main().Set(ResFixManager::kLowSpeedSeconds, "1");
    ASSERT_TRUE(Query());
    const auto start = std::chrono::steady_clock::now();
    Download();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
    EXPECT_TRUE(map_->NeedReload);
    EXPECT_FALSE(fs::exists(Stored("Car")));
}

TEST_F(ContentUpdater, NothingPendingFinishesAtOnce) {
    resources_->SetEntries({});
    ASSERT_TRUE(Query());
    engine::LogCapture log;
    // Called directly, without stepping frames: with nothing to fetch the run has to be over when
    // the call returns, and it counts as a success.
    updater_->DownloadRes();
    EXPECT_FALSE(updater_->Downloading());
    EXPECT_TRUE(log.Contains("所有资源下载成功"));
    EXPECT_FALSE(map_->NeedReload);
}

TEST_F(ContentUpdater, ProductionEnvironmentQueriesTheFormalBaseOverTls) {
    // A second server with its own service, while the test base still points at the plain one. The
    // two query counts then show which base was used.
    devicesim::ServerOptions options;
    options.tls = true;
    devicesim::Server tls(options);
    ResourceService secure(tls, Served().string());
    secure.SetEntries(ResourceService::ReadDescription(kDescription.string()));
    engine::Settings::Main().Set(ResFixManager::kApiBaseFormal, tls.HttpUrl());  // no trailing slash
    // Lets the client verify the simulator's certificate. It has to be set before the query, which
    // is the first TLS connection.
    engine::Settings::Main().Set(ResFixManager::kCaFile, devicesim::TestCertificates::Get().caFile);
    // Scene 1 switches the updater from the test base to the formal one.
    AllState::_nowScene = 1;
    ASSERT_TRUE(Sync());
    EXPECT_EQ(secure.QueryCount(), 1);
    EXPECT_EQ(resources_->QueryCount(), 0);
    EXPECT_TRUE(fs::is_regular_file(Stored("Car")));
}

TEST_F(ContentUpdater, SchoolPackagesAreHandedOverBySceneKey) {
    // Three keys for two packages: AREA3 still gets its place in the result, with an empty
    // pointer.
    SetScenes({"AREA1", "AREA2", "AREA3"});
    ASSERT_TRUE(Sync());
    std::optional<ResFixManager::SchoolPackages> got;
    updater_->LoadSchool([&](auto map) { got = std::move(map); });
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 3u);
    EXPECT_EQ((*got)[0].first, "AREA1");
    EXPECT_EQ((*got)[1].first, "AREA2");
    EXPECT_EQ((*got)[2].first, "AREA3");
    EXPECT_FALSE((*got)[2].second);  // no package: the map builder draws it
    EXPECT_EQ(updater_->schoolName, "AREA2");

    struct Area {
        int index;
        const char* model;
    };
    // The two areas differ in the name of their model node, so packages handed over under the
    // wrong key would fail here. The scene key also serves as the template name.
    for (const Area& area : {Area{0, "common/Model"}, Area{1, "common/ModelB"}}) {
        auto package = (*got)[area.index].second;
        ASSERT_TRUE(package);
        std::string error;
        engine::SceneObject* scene = package->InstantiateTemplate((*got)[area.index].first, nullptr, &error);
        ASSERT_TRUE(scene) << error;
        EXPECT_TRUE(scene->GetTransform()->Find(area.model)) << area.model;
        EXPECT_TRUE(scene->GetTransform()->Find("common/Ground"));
        EXPECT_TRUE(scene->GetTransform()->Find("android/Place_K2_PointLocation"));
        EXPECT_TRUE(scene->GetTransform()->Find("android/CourseTwinkle"));
    }
}

TEST_F(ContentUpdater, MissingSceneListAndMissingFiles) {
    ASSERT_TRUE(Sync());
    // No scene list: an empty start, and packages without a key are not handed over.
    std::optional<ResFixManager::SchoolPackages> got;
    // Without scenes the callback gets a list that exists but is empty. With an empty resource
    // list, as in EmptyListHandsOverNothing, it gets no list at all.
    updater_->LoadSchool([&](auto map) { got = std::move(map); });
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->empty());

    SetScenes({"AREA1"});
    // Deleted after the sync, so the resource list still names it.
    fs::remove(Stored("Area2"));
    engine::LogCapture log;
    updater_->LoadSchool([&](auto map) { got = std::move(map); });
    ASSERT_TRUE(got);
    // One scene key, yet two results: Area1 with its package, then Area2 with an empty pointer,
    // because it is listed by the service but its file is gone.
    ASSERT_EQ(got->size(), 2u);
    EXPECT_TRUE((*got)[0].second);
    EXPECT_EQ((*got)[1].first, "AREA2");
    EXPECT_FALSE((*got)[1].second);
    EXPECT_TRUE(log.Contains("驾校文件不存在"));
}

TEST_F(ContentUpdater, EmptyListHandsOverNothing) {
    resources_->SetEntries({});
    ASSERT_TRUE(Query());
    int calls = 0;
    updater_->LoadSchool([&](auto map) {
        ++calls;
        EXPECT_FALSE(map);
    });
    updater_->LoadCar([&](auto car) {
        ++calls;
        EXPECT_FALSE(car);
    });
    updater_->LoadAudio([&](auto voices) {
        ++calls;
        EXPECT_FALSE(voices);
    });
    // Each loader has to call back even when it has nothing to give, and before it returns, since
    // no frame runs here.
    EXPECT_EQ(calls, 3);
}

TEST_F(ContentUpdater, CarTemplateHoldsTheTreeTheLiveCarUses) {
    ASSERT_TRUE(Sync());
    std::shared_ptr<engine::Prefab> car;
    updater_->LoadCar([&](auto template_) { car = template_; });
    // Both tests are needed: the pointer may be null, and the prefab it points to may be empty.
    ASSERT_TRUE(car && *car);
    engine::SceneObject* instance = engine::Instantiate(*car);
    ASSERT_TRUE(instance);
    // Node paths the packed car has to provide. Renaming or moving a node in the sample makes the
    // lookup fail here, with the path in the message.
    const char* paths[] = {"CarOffset/car1",
                           "CarOffset/car1/wheels/WheelLeft1",
                           "CarOffset/car1/wheels/WheelLeft2",
                           "CarOffset/car1/wheels/WheelRight1",
                           "CarOffset/car1/wheels/WheelRight2",
                           "CarOffset/sdn_chepai/CanvasChePai/Forward",
                           "CarOffset/sdn_chepai/CanvasChePai/Back",
                           "Canvas/Image",
                           "Canvas/ImageMoby/Text",
                           "Canvas/ImageMoby/TextName",
                           "Canvas/ImageMoby/oilWaring/oilWaringUI",
                           "Canvas/Button",
                           "Canvas/Forward",
                           "Canvas/Back"};
    for (const char* path : paths) EXPECT_TRUE(instance->GetTransform()->Find(path)) << path;
}

TEST_F(ContentUpdater, NoCarEntryHandsOverNothing) {
    auto entries = resources_->Entries();
    // Type 0 marks the car entry. The sync still succeeds without one, and the lack of it shows
    // when the car is loaded.
    std::erase_if(entries, [](const ResourceEntry& e) { return e.resourceType == 0; });
    resources_->SetEntries(entries);
    ASSERT_TRUE(Sync());
    engine::LogCapture log;
    bool called = false;
    updater_->LoadCar([&](auto car) {
        called = true;
        EXPECT_FALSE(car);
    });
    EXPECT_TRUE(called);
    EXPECT_TRUE(log.Contains("服务器资源列表没有car"));
}

TEST_F(ContentUpdater, VoiceTemplatesAreNamedAfterTheirResourceAndPlayTheirClip) {
    ASSERT_TRUE(Sync());
    std::vector<std::string> expected;
    for (const auto& e : resources_->Entries())
        if (e.resourceType == 2) expected.push_back(e.resourceName);
    ASSERT_FALSE(expected.empty());

    std::optional<std::vector<engine::Prefab>> voices;
    updater_->LoadAudio([&](auto list) { voices = std::move(list); });
    ASSERT_TRUE(voices);
    std::vector<std::string> names;
    for (const auto& v : *voices) names.push_back(v.Json().value("name", ""));
    // Compared as whole lists, so the voices must also come in the order of the service's entries.
    EXPECT_EQ(names, expected);

    engine::SceneObject* prompt = engine::Instantiate(voices->front());
    ASSERT_TRUE(prompt);
    auto* source = prompt->GetComponent<engine::AudioSource>();
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->clip());
    EXPECT_GT(source->clip()->length(), 0.1f);
    // Instantiating a prompt must not start it; playing is left to the caller.
    EXPECT_FALSE(source->playOnAwake);
}

TEST(ResFixManagerMd5, UnreadableFileGivesNothing) {
    engine::Log::SetStderr(false);
    EXPECT_FALSE(ResFixManager::GetFileMD5("/nonexistent/gs-content/file"));
    const fs::path file = fs::temp_directory_path() / ("gs-content-md5-" + std::to_string(getpid()));
    std::ofstream(file) << "abc";
    // value_or turns a missing result into a plain mismatch instead of reading an empty optional.
    EXPECT_EQ(ResFixManager::GetFileMD5(file.string()).value_or(""), "900150983cd24fb0d6963f7d28e17f72");
    fs::remove(file);
    // Each byte becomes two lowercase digits, so 0x01 has to give "01". Dropping the leading zero
    // would shorten the text and break comparisons.
    const unsigned char digest[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                      0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(ResFixManager::FormatMD5(digest), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
