/*
 * Exercises asset bundle loading end to end with real package files. Small packages are built in
 * memory and written under a temporary folder of the test's own, load routines run on the
 * MonoManager host, and frames are stepped until they end. Results are then read from the
 * callback's reported name, from the manager's groups and loaders, and from the process-wide table
 * of open packages. That table, the data paths and the load path setting outlive a test, so set-up
 * points them at the test's folder and tear-down unloads and resets. The same fixture covers
 * common UI packages over HTTP and panel start-up, while the resource manager has a smaller
 * fixture with in-memory resources.
 */
#include <filesystem>
#include <fstream>

#include "devicesim/Server.h"
#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/core/Resources.h"
#include "engine/http/HttpClient.h"
#include "engine/packages/ContentPackage.h"
#include "engine/packages/PackageBuilder.h"
#include "managers/AssetBundleManager.h"
#include "managers/MonoManager.h"
#include "managers/PanelManager.h"
#include "managers/ResourceManager.h"
#include "tests/managers/ManagerFixture.h"

namespace fs = std::filesystem;
using ABFw::AssetBundleManager;

namespace {

// Each template t becomes an entry "t.prefab.json" whose JSON name is t, and a plain readme.txt is
// added at the end. Package("exam", {"exam", "Gate"}) thus holds exam.prefab.json,
// Gate.prefab.json and readme.txt. The name given to the builder is the one FindLoaded() and the
// callbacks use later, whatever the file on disk is called.
std::vector<std::uint8_t> Package(const std::string& name, const std::vector<std::string>& templates) {
    engine::PackageBuilder b(name);
    std::string error;
    for (const auto& t : templates)
        EXPECT_TRUE(b.AddText(t + ".prefab.json", R"({"name":")" + t + R"("})", error, "template")) << error;
    EXPECT_TRUE(b.AddText("readme.txt", "data only", error)) << error;
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(b.Build(out, error)) << error;
    return out;
}

void Write(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    // An ofstream does not create missing folders, so without this the write would fail silently.
    fs::create_directories(p.parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, before a
    // loader opens the file.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

class AssetBundleTest : public ManagerTest {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run side by side out of each
        // other's files.
        root = fs::temp_directory_path() / ("gs-ab-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        engine::Application::SetPersistentDataPath((root / "persistent").string());
        engine::Application::SetPackagedDataPath((root / "packaged").string());
        AssetBundleManager::loadResourcePath = ABFw::LoadResourcePath::PersistentDataPath;
        // Two packages that load and one that cannot: three bytes do not make a package, which
        // gives the failure tests a file that exists but will not open.
        Write(root / "persistent/ABResources/exam.assetBundle", Package("exam", {"exam", "Gate"}));
        Write(root / "persistent/ABResources/extra.assetBundle", Package("extra", {"Cone"}));
        Write(root / "persistent/ABResources/broken.assetBundle", {1, 2, 3});
        manager = AssetBundleManager::GetInstance();
        host = qorvi::Manager::MonoManager::Instance();
    }
    void TearDown() override {
        // Running requests finish first, so that no reply arrives once the packages are closed and
        // the folder is gone. The wait gives up after 5 s of real time.
        StepUntil([] { return engine::HttpClient::Shared().InFlight() == 0; });
        // A package left open would change the next test, because a package that is already open
        // in one group is not reported when another group asks for it.
        engine::ContentPackage::UnloadAllPackages(true);
        AssetBundleManager::loadResourcePath = ABFw::LoadResourcePath::PersistentDataPath;
        fs::remove_all(root);
    }
    // Starts the routine on the host and steps frames until its handle stops running. True means
    // only that the routine ended within the time limit, not that the load worked: a broken
    // package or a 404 gives true as well, so callers must check the callback, the group or the
    // log.
    bool Run(engine::Routine r) {
        auto h = host->StartRoutine(std::move(r));
        return StepUntil([&] { return !h.IsRunning(); });
    }

    fs::path root;
    AssetBundleManager* manager = nullptr;
    qorvi::Manager::MonoManager* host = nullptr;
};

// A group keeps the callback and the package of the request that created it. Later requests for
// the same scene name add loaders to the group but do not replace either of them.
TEST_F(AssetBundleTest, GroupReportsOnlyItsOwnPackageAndReloadsReuseTheLoader) {
    std::vector<std::string> reported;
    auto handler = [&](const std::string& ab) { reported.push_back(ab); };
    ASSERT_TRUE(Run(manager->LoadAssetBundlePack("Exam", "exam.assetBundle", handler)));
    EXPECT_EQ(reported, (std::vector<std::string>{"exam.assetBundle"}));
    auto group = manager->Group("Exam");
    ASSERT_TRUE(group);
    auto loader = group->Loader("exam.assetBundle");

    std::vector<std::string> other;
    // This callback stays silent: the group "Exam" exists already and reports for exam.assetBundle
    // only. The load itself still works, as the loader checked below shows.
    ASSERT_TRUE(Run(manager->LoadAssetBundlePack("Exam", "extra.assetBundle", [&](const std::string& ab) {
        other.push_back(ab);
    })));
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(reported.size(), 1u);
    ASSERT_TRUE(group->Loader("extra.assetBundle"));
    EXPECT_TRUE(group->Loader("extra.assetBundle")->IsLoaded());

    // The null callback does not clear the stored one, so the count rises from 1 to 2, and the
    // loader is the same object as after the first load.
    ASSERT_TRUE(Run(manager->LoadAssetBundlePack("Exam", "exam.assetBundle", nullptr)));
    EXPECT_EQ(group->Loader("exam.assetBundle"), loader);
    EXPECT_EQ(reported.size(), 2u);  // loaded again, reported again

    // A second scene name is a group of its own, reporting its own package.
    std::vector<std::string> second;
    ASSERT_TRUE(Run(manager->LoadAssetBundlePack("Yard", "extra.assetBundle", [&](const std::string& ab) {
        second.push_back(ab);
    })));
    EXPECT_TRUE(second.empty());  // "extra" is already open in the group "Exam"
    // Disposing "Exam" closes its "extra" package, which frees it for "Yard". The group "Yard"
    // survived its earlier unreported load with its callback, so the next request, made with a
    // null callback, reports to `second`.
    manager->DisposeAllAsset("Exam");
    ASSERT_TRUE(Run(manager->LoadAssetBundlePack("Yard", "extra.assetBundle", nullptr)));
    EXPECT_EQ(second, (std::vector<std::string>{"extra.assetBundle"}));
}

// Walks one group through its life: good loads, then a failure at each stage of the lookup, then
// disposal.
TEST_F(AssetBundleTest, CachedAssetsFailuresAndDisposal) {
    ASSERT_TRUE(Run(manager->LoadAssetBundlePack("Exam", "exam.assetBundle", nullptr)));
    // With the last argument true the asset is kept, and the second call below returns the very
    // same object rather than an equal one.
    auto gate = manager->LoadAsset("Exam", "exam.assetBundle", "Gate.prefab", true);
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->Json()["name"], "Gate");
    EXPECT_EQ(manager->LoadAsset("Exam", "exam.assetBundle", "Gate.prefab", true), gate);
    // Asset names leave out the final extension: "readme" finds readme.txt, as "Gate.prefab" finds
    // Gate.prefab.json.
    auto text = manager->LoadAsset<std::string>("Exam", "exam.assetBundle", "readme", false);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "data only");

    // The capture starts after the good loads. Each failing call returns null and logs a message
    // of its own, so the texts tell an unknown scene, an unknown package in a known scene and an
    // unknown asset in a loaded package apart.
    engine::LogCapture log;
    EXPECT_FALSE(manager->LoadAsset("Nowhere", "exam.assetBundle", "Gate.prefab", false));
    EXPECT_TRUE(log.Contains("ABFw.AssetBundleManager/LoadAsset()/找不到场景名称"));
    EXPECT_FALSE(manager->LoadAsset("Exam", "other.assetBundle", "Gate.prefab", false));
    EXPECT_TRUE(log.Contains("abName = other.assetBundle, assetName = Gate.prefab"));
    EXPECT_FALSE(manager->LoadAsset("Exam", "exam.assetBundle", "Nothing.prefab", false));
    EXPECT_TRUE(log.Contains("加载资源为空，请检查 参数 assetName = Nothing.prefab"));

    // The routine ends normally although the bytes cannot be opened, and the failure shows only in
    // the log. A later LoadAsset() on that package then complains of a missing asset loader, not
    // of an unknown package.
    ASSERT_TRUE(Run(manager->LoadAssetBundlePack("Exam", "broken.assetBundle", nullptr)));
    EXPECT_TRUE(log.Contains("WWW 下载出错，请检查，AssetBundle Path = "));
    EXPECT_FALSE(manager->LoadAsset("Exam", "broken.assetBundle", "x", false));
    EXPECT_TRUE(log.Contains("/LoadAsset()/参数_AssetLoader is null,请检查"));
    ASSERT_TRUE(Run(manager->LoadAssetBundlePack("Exam", "", nullptr)));
    EXPECT_TRUE(log.Contains("/LoadAssetBundlePack()/sceneName or   is null"));

    // Disposal has to reach both tables: the manager's groups and the engine's open packages.
    manager->DisposeAllAsset("Exam");
    EXPECT_FALSE(manager->HasGroup("Exam"));
    EXPECT_EQ(engine::ContentPackage::FindLoaded("exam"), nullptr);
}

// The root folder is fixed when a loader is constructed, so each one is made after the setting it
// is meant to follow. Only the path text is compared; no package is read.
TEST_F(AssetBundleTest, RootFolderFollowsTheSettingWhenALoaderIsMade) {
    AssetBundleManager::loadResourcePath = ABFw::LoadResourcePath::StreamingAssets;
    ABFw::SingleABLoader packaged("CommonUI.assetBundle", nullptr);
    EXPECT_EQ(packaged.ABDownLoadPath(), (root / "packaged").string() + "/ABResources/CommonUI.assetBundle");
    // None falls back to the persistent folder, the same root as PersistentDataPath.
    AssetBundleManager::loadResourcePath = ABFw::LoadResourcePath::None;
    ABFw::SingleABLoader persistent("CommonUI.assetBundle", nullptr);
    EXPECT_EQ(persistent.ABDownLoadPath(), (root / "persistent").string() + "/ABResources/CommonUI.assetBundle");
}

TEST_F(AssetBundleTest, TemplateHelpersAndTheSceneGroup) {
    std::shared_ptr<engine::Prefab> single, multi;
    // A flag apart from the result tells a callback that brought null from one that never came.
    bool singleCalled = false;
    // The helper takes the bare name "exam", with no file extension, and hands back the template
    // named like the package. The package is not open yet, so the callback needs some frames.
    manager->LoadSingleBundleGameobject("exam", [&](std::shared_ptr<engine::Prefab> p) {
        singleCalled = true;
        single = p;
    });
    ASSERT_TRUE(StepUntil([&] { return singleCalled; }));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->Json()["name"], "exam");

    bool multiCalled = false;
    manager->LoadMutiBundleGameobject("exam", "Gate", [&](std::shared_ptr<engine::Prefab> p) {
        multiCalled = true;
        multi = p;
    });
    EXPECT_TRUE(multiCalled);  // the group is loaded: at once
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->Json()["name"], "Gate");

    std::string sceneReported;
    // The scene name is kept in the static ab_loadScene, which is how DisposeScene() can take no
    // argument and still remove the group "extra" and close its package.
    manager->LoadSingleSceneFromBundle("extra", [&](const std::string& b) { sceneReported = b; });
    ASSERT_TRUE(StepUntil([&] { return !sceneReported.empty(); }));
    EXPECT_EQ(AssetBundleManager::ab_loadScene, "extra");
    manager->DisposeScene();
    EXPECT_FALSE(manager->HasGroup("extra"));
    EXPECT_EQ(engine::ContentPackage::FindLoaded("extra"), nullptr);
}

// The same call accepts a file path or an HTTP URL. On success the callback gets the name stored
// inside the package, so the reply for /ui.assetBundle is reported as "RemoteUI".
TEST_F(AssetBundleTest, CommonUiPackageFromAPathOrAnHttpUrlOnly) {
    Write(root / "packaged/ABResources/CommonUI.assetBundle", Package("CommonUI", {"Toast"}));
    std::string name;
    ASSERT_TRUE(Run(manager->LoadCommonUIAssetBundle((root / "packaged/ABResources/CommonUI.assetBundle").string(),
                                                     [&](const std::string& n) { name = n; })));
    EXPECT_EQ(name, "CommonUI");
    // The HTTP half starts with no package open.
    engine::ContentPackage::UnloadAllPackages(true);

    devicesim::Server sim;
    auto bytes = Package("RemoteUI", {"Toast"});
    sim.Handle("GET", "/ui.assetBundle", [&](const devicesim::RecordedRequest&) {
        return devicesim::HttpReply::Text(std::string(bytes.begin(), bytes.end()));
    });
    name.clear();
    ASSERT_TRUE(Run(manager->LoadCommonUIAssetBundle(sim.HttpUrl("/ui.assetBundle"), [&](const std::string& n) { name = n; })));
    EXPECT_EQ(name, "RemoteUI");

    engine::LogCapture log;
    name.clear();
    // Two ways to fail: no handler is set for this path, so the server answers 404, and the ftp
    // address below is refused for its scheme. Both routines end without calling back, which
    // leaves `name` empty and the log as the only sign.
    ASSERT_TRUE(Run(manager->LoadCommonUIAssetBundle(sim.HttpUrl("/missing.assetBundle"), [&](const std::string& n) { name = n; })));
    ASSERT_TRUE(Run(manager->LoadCommonUIAssetBundle("ftp://127.0.0.1/ui.assetBundle", [&](const std::string& n) { name = n; })));
    EXPECT_TRUE(name.empty());
    EXPECT_TRUE(log.Contains("http status: 404"));
    EXPECT_TRUE(log.Contains("scheme"));
}

class ResourceManagerTest : public ManagerTest {
protected:
    // Registered resources are process-wide, so they are dropped before the next test can find
    // them.
    void TearDown() override { engine::Resources::Clear(); }
};

TEST_F(ResourceManagerTest, TemplatesComeAsFreshCopiesAndMissingResourcesAsNull) {
    engine::Resources::AddText("Prefabs/Cube", R"({"name":"Cube"})");
    engine::Resources::AddText("Texts/hello", "hi");
    auto& resources = qorvi::Manager::ResourceManager::Instance();
    // Loading a template builds a new scene object each time, so a caller may change its copy
    // without touching another's.
    engine::SceneObject* a = resources.Load<engine::SceneObject>("Prefabs/Cube");
    engine::SceneObject* b = resources.Load<engine::SceneObject>("Prefabs/Cube");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(*resources.Load<std::string>("Texts/hello"), "hi");
    EXPECT_EQ(resources.Load<engine::SceneObject>("Prefabs/None"), nullptr);
    EXPECT_EQ(resources.LoadAssetBundle("anything"), nullptr);

    engine::SceneObject* later = nullptr;
    bool missingCalled = false;
    // Starts out non-null, so the null checked at the end must have come from the callback.
    std::shared_ptr<std::string> missing = std::make_shared<std::string>("x");
    resources.LoadAsync<engine::SceneObject>("Prefabs/Cube", [&](engine::SceneObject* o) { later = o; });
    resources.LoadAsync<std::string>("Texts/none", [&](std::shared_ptr<std::string> t) {
        missingCalled = true;
        missing = t;
    });
    // The asynchronous calls do not call back from inside the request, even for text held in
    // memory. Two frames later both have, the missing text with null.
    EXPECT_EQ(later, nullptr);
    Frames(2);
    ASSERT_NE(later, nullptr);
    EXPECT_NE(later, a);
    EXPECT_TRUE(missingCalled);
    EXPECT_EQ(missing, nullptr);
}

TEST_F(AssetBundleTest, PanelManagerInitLoadsTheCommonUiPackageOnlyWhenPanelsComeFromIt) {
    Write(root / "packaged/ABResources/CommonUI.assetBundle", Package("CommonUI", {"Toast"}));
    auto& panels = qorvi::Manager::PanelManager::Instance();
    // The outer optional says whether the callback ran, the inner one whether it brought a package
    // name.
    std::optional<std::optional<std::string>> got;
    panels.SetIsLoadBundle(false);
    panels.Init([&](const std::optional<std::string>& name) { got = name; });
    ASSERT_TRUE(got.has_value());  // at once, with no name
    EXPECT_FALSE(got->has_value());

    got.reset();
    // Now Init() has to load CommonUI from the packaged folder first, so the callback comes some
    // frames later and carries the name.
    panels.SetIsLoadBundle(true);
    panels.Init([&](const std::optional<std::string>& name) { got = name; });
    ASSERT_TRUE(StepUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, std::optional<std::string>("CommonUI"));
    EXPECT_NE(engine::ContentPackage::FindLoaded("CommonUI"), nullptr);
    // The panel manager is a singleton: the flag would stay set for the tests that follow.
    panels.SetIsLoadBundle(false);
}
