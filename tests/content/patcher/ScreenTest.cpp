// The patch screen on the frame loop: dialogs and their buttons, the
// carrier-data question, progress texts, the six loading steps and the
// loading scene; the text-less panel; the two development helpers.
#include <gtest/gtest.h>

#include "content/HotFixPanel.h"
#include "content/HotFixUi.h"
#include "content/HotPatchManager.h"
#include "content/ResMgr.h"
#include "content/ResTest.h"
#include "content/ServerInfoCreate.h"
#include "devicesim/PatchServer.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/http/HttpClient.h"
#include "net/PingUtil.h"
#include "tests/content/patcher/PatcherFixture.h"

namespace {

using qorvi::Util::NetworkReachability;
using qorvi::Util::Reachability;

// Holds a server with one small patch, the patcher and the parts of one screen. The order in a
// test is: choose the network, call `MakeScreen`, then press buttons or step frames.
class Screen : public PatcherTest {
protected:
    Screen() {
        engine::Settings::Main().Set("patch.baseUrl", server.BaseUrl());
        Write(Packaged("Version.txt"), "Ver|1.1;Pkg|com.qorvi.ground");
        server.Publish({{"1.1", {{"2", "新地图", {{"a.ab", std::string(2048, 'a'), "Android"}}}}}});
        hot.client = &client;
        engine::Application::ClearQuit();
        // Stands in for the real loading scene and only counts how often it is built.
        engine::SceneManager::RegisterBuilder("LoadingScene", [this](engine::Scene&) { ++loadingScenes; });
        SetNetwork(NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    ~Screen() override {
        // The screens hold the fixture's patcher: they go first.
        for (HotFixUi* screen : engine::FindObjectsOfType<HotFixUi>(true))
            engine::Object::DestroyImmediate(screen->Owner());
        Reachability::SetProvider(nullptr);
        engine::Application::ClearQuit();
    }
    void SetNetwork(NetworkReachability r) {
        // The value is captured by copy, as the provider is called long after this function has
        // returned.
        Reachability::SetProvider([r] { return r; });
    }

    engine::Text* AddText(const char* name, engine::Handle<engine::Text>& field) {
        auto* t = engine::SceneObject::Create(name, screenObj->GetTransform())->AddComponent<engine::Text>();
        field = t;
        return t;
    }

    // Builds the screen inactive, wires its references, then wakes it.
    HotFixUi* MakeScreen() {
        // The wiring must be complete before the object wakes, because waking starts the screen's
        // work: without a network the dialog is expected straight after this function, with no
        // frame in between.
        screenObj = engine::SceneObject::Create("HotFix");
        screenObj->SetActive(false);
        ui = screenObj->AddComponent<HotFixUi>();
        ui->patcher = &hot;
        status = AddText("status", ui->SliderTopTex);
        title = AddText("title", ui->CommonTitleName);
        message = AddText("message", ui->CommonContent);
        info = AddText("info", ui->infoText);
        speed = AddText("speed", ui->speedText);
        dialog = engine::SceneObject::Create("dialog", screenObj->GetTransform());
        ui->CommonConfirm = dialog;
        ui->commonConfirmBtn =
            engine::SceneObject::Create("ok", dialog->GetTransform())->AddComponent<engine::Button>();
        ui->commonCanelBtn =
            engine::SceneObject::Create("cancel", dialog->GetTransform())->AddComponent<engine::Button>();
        panel = engine::SceneObject::Create("panel", screenObj->GetTransform());
        // Starts hidden so that a test can see the screen itself switch it on.
        panel->SetActive(false);
        ui->infoPanel = panel;
        ui->fillAmountImg =
            engine::SceneObject::Create("bar", screenObj->GetTransform())->AddComponent<engine::Image>();
        screenObj->SetActive(true);
        return ui;
    }
    void Confirm() { ui->commonConfirmBtn.Get()->onClick.Invoke(); }
    void Cancel() { ui->commonCanelBtn.Get()->onClick.Invoke(); }
    // Checks both, because the title keeps its text after the dialog has been closed.
    bool DialogShows(const std::string& t) { return dialog->ActiveSelf() && title->text == t; }

    devicesim::PatchServer server;
    engine::HttpClient client;
    HotPatchManager hot;
    int loadingScenes = 0;
    // Plain pointers into the scene, null until `MakeScreen` and replaced by each further call.
    // They don't notice when the scene destroys their objects.
    engine::SceneObject* screenObj = nullptr;
    engine::SceneObject* dialog = nullptr;
    engine::SceneObject* panel = nullptr;
    HotFixUi* ui = nullptr;
    engine::Text* status = nullptr;
    engine::Text* title = nullptr;
    engine::Text* message = nullptr;
    engine::Text* info = nullptr;
    engine::Text* speed = nullptr;
};

TEST_F(Screen, WithoutNetworkBothButtonsQuit) {
    SetNetwork(NetworkReachability::NotReachable);
    MakeScreen();
    ASSERT_TRUE(DialogShows("网络链接失败"));
    EXPECT_EQ(message->text, "网络链接失败，请检查网络链接是否正常？");
    Confirm();
    EXPECT_TRUE(engine::Application::quitRequested());
    EXPECT_FALSE(dialog->ActiveSelf());
    // Clears the request made by the first button, otherwise the check after `Cancel` would pass
    // by itself.
    engine::Application::ClearQuit();
    MakeScreen();
    Cancel();
    EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(Screen, DownloadsThenRunsTheSixLoadingStepsOneSecondApart) {
    MakeScreen();
    ASSERT_TRUE(StepUntil([&] { return DialogShows("热更确定"); }));
    // 2048 bytes are about 0.002 M, which two decimals show as 0.00.
    EXPECT_EQ(message->text, "当前版本为1.1,有0.00M大小热更包，是否确定下载？");  // 2 KB
    engine::LogCapture log(engine::LogLevel::Info);
    Confirm();
    EXPECT_EQ(status->text, "下载中...");
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(info->text, "新地图");
    // The flag falls when the download has ended, and the loading steps begin from there; the
    // message prints the log if that never happens.
    ASSERT_TRUE(StepUntil([&] { return !hot.StartDownload; })) << log.All();
    EXPECT_EQ(Read(engine::Application::persistentDataPath() + "/AssetBundles/DownLoad/a.ab"), std::string(2048, 'a'));

    // The steps: each status appears after one more second of game time.
    const char* steps[] = {"加载本地数据... ...", "加载dll... ...", "加载数据表... ...",
                           "加载配置... ...",     "初始化地图... ...", "模拟完成"};
    // The sixth loads "LoadingScene" in the same frame, which takes the screen away.
    engine::Handle<engine::Text> line = status;
    const double start = engine::Time::GameTime();
    // Only five texts are awaited. The sixth can't be seen between frames, as the screen is gone
    // by the end of its frame, so the scene counter is used for it.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(StepUntil([&] { return line.Get() && line.Get()->text == steps[i]; }, 0.05f)) << i;
        // Frames are 0.05 s long, so 0.11 allows a step to be seen about two frames off. Step 0 is
        // due at 1 s, step 4 at 5 s and the scene at 6 s.
        EXPECT_NEAR(engine::Time::GameTime() - start, i + 1.0, 0.11) << steps[i];
    }
    EXPECT_EQ(loadingScenes, 0);
    ASSERT_TRUE(StepUntil([&] { return loadingScenes == 1; }, 0.05f));
    EXPECT_NEAR(engine::Time::GameTime() - start, 6.0, 0.11);
    EXPECT_FALSE(line.Get());
    EXPECT_TRUE(ResMgr::Instance().IsInit());
    // Leaving the scene must have given back whatever the screen borrowed.
    EXPECT_EQ(ResMgr::Instance().LentCount(), 0u);
}

TEST_F(Screen, CarrierDataAsksAgainBeforeDownloading) {
    SetNetwork(NetworkReachability::ReachableViaCarrierDataNetwork);
    MakeScreen();
    ASSERT_TRUE(StepUntil([&] { return DialogShows("热更确定"); }));
    // The first confirmation only replaces the dialog with the question about carrier data; the
    // download flag rises with the second.
    Confirm();
    ASSERT_TRUE(DialogShows("下载确认"));
    EXPECT_EQ(message->text, "当前使用的是手机流量，是否继续下载？");
    EXPECT_FALSE(hot.StartDownload);
    Confirm();
    EXPECT_TRUE(hot.StartDownload);
    EXPECT_EQ(status->text, "下载中...");
}

TEST_F(Screen, FailuresOpenTheirDialogs) {
    MakeScreen();
    ASSERT_TRUE(StepUntil([&] { return DialogShows("热更确定"); }));
    // The events are raised by hand, without a real failure. The second one arrives while the
    // first dialog is open and has to take it over.
    hot.ItemError.Invoke("a;b;");
    ASSERT_TRUE(DialogShows("资源下载失败"));
    EXPECT_EQ(message->text, "a;b;等资源下载失败，请重新尝试下载！");
    hot.ServerInfoError.Invoke();
    ASSERT_TRUE(DialogShows("服务器列表获取失败"));
    EXPECT_EQ(message->text, "服务器列表获取失败，请检查网络链接是否正常？尝试重新下载！");
    Cancel();
    EXPECT_TRUE(engine::Application::quitRequested());

    // A destroyed screen no longer listens.
    engine::Object::DestroyImmediate(screenObj);
    hot.ItemError.Invoke("x;");
    EXPECT_EQ(hot.ItemError.Count(), 0);
}

TEST_F(Screen, ProgressAndSpeedWhileDownloading) {
    MakeScreen();
    ASSERT_TRUE(StepUntil([&] { return DialogShows("热更确定"); }));
    // Plays a running download by hand: the flag, the total and one finished file are all the
    // screen needs, and nothing is requested.
    hot.StartDownload = true;
    hot.SetLoadSumSize(2048);
    hot.m_AlreadyDownList.push_back(Patch{"x", "", "", "", 1024});
    // Starts the clock at zero so that the single frame below is all the time that counts for the
    // speed.
    ui->m_SumTime = 0;
    loop.Step(0.5f);
    hot.StartDownload = false;
    // 1024 of 2048 units are loaded, which is one half.
    EXPECT_FLOAT_EQ(ui->fillAmountImg.Get()->fillAmount(), 0.5f);
    EXPECT_FLOAT_EQ(ui->m_SumTime, 0.5f);
    // 1024 units are 1 M, divided by the 0.5 s of the one frame.
    EXPECT_EQ(speed->text, "2.00 M/S");  // 1 M in 0.5 s
}

TEST_F(PatcherTest, PanelDownloadsAndWaitsForTheResourceManager) {
    devicesim::PatchServer server;
    engine::HttpClient client;
    engine::Settings::Main().Set("patch.baseUrl", server.BaseUrl());
    Write(Packaged("Version.txt"), "Ver|1.1;Pkg|p");
    server.Publish({{"1.1", {{"2", "d", {{"a.ab", "abc", "Android"}}}}}});
    HotPatchManager hot;
    hot.client = &client;
    auto* obj = engine::SceneObject::Create("panel");
    auto* panel = obj->AddComponent<Assets::Scripts::UI::HotFixPanel>();
    panel->patcher = &hot;
    // This panel has no text fields, so its messages are looked for in the log.
    engine::LogCapture log;
    panel->CheckVersion();
    EXPECT_TRUE(log.Contains("资源检查中..."));
    // No button is pressed: unlike the screen above, the panel goes from the check to the download
    // by itself and raises this flag at the end.
    ASSERT_TRUE(StepUntil([&] { return panel->resInitDone; }));
    EXPECT_TRUE(log.Contains("下载中..."));
    EXPECT_EQ(Read(engine::Application::persistentDataPath() + "/AssetBundles/DownLoad/a.ab"), "abc");
}

TEST_F(PatcherTest, ServerInfoCreateWritesTheSampleAsCompactJson) {
    engine::SceneObject::Create("tool")->AddComponent<ServerInfoCreate>();
    Frames(2);
    // Compared as exact text, so key order, missing spaces, unescaped Chinese characters and empty
    // lists written as `[]` all count.
    EXPECT_EQ(Read(Packaged("ServerInfo.json")),
              R"({"GameVersion":[{"Version":"1.1","Pathces":[{"Version":"1","Des":"测试","Files":[]}]},)"
              R"({"Version":"1.2","Pathces":[{"Version":"1","Des":"测试","Files":[]}]}]})");
}

TEST_F(PatcherTest, ResTestQueuesWithoutStartingAndReturnsItsLoader) {
    Write(Packaged("SelectCourseTypePanel.json"), R"({"name":"SelectCourseTypePanel"})");
    auto* obj = engine::SceneObject::Create("res");
    auto* test = obj->AddComponent<ResTest>();
    engine::LogCapture log(engine::LogLevel::Info);
    // Several frames pass on purpose: the request must still be waiting afterwards, since queueing
    // alone doesn't load anything.
    Frames(3);
    ASSERT_NE(test->loader, nullptr);
    EXPECT_EQ(test->loader->QueueCount(), 1u);
    EXPECT_TRUE(log.Contains("五项联考_00000"));
    ResLoader* loader = test->loader;
    loader->StartLoad();
    Frames(2);
    // The loaded panel has become a child of the test object.
    EXPECT_EQ(obj->ChildCount(), 1);
    // Compared with the count just before, because the resource manager is one shared instance and
    // its absolute number may include other loans.
    std::size_t lent = ResMgr::Instance().LentCount();
    engine::Object::DestroyImmediate(obj);
    EXPECT_EQ(ResMgr::Instance().LentCount(), lent - 1);
}

}  // namespace
