// The patcher end to end against the loopback patch server: unpacking, the
// version check, download passes, MD5 repeats and the platform filter.
#include <gtest/gtest.h>

#include "content/BinarySerializeOpt.h"
#include "content/HotPatchManager.h"
#include "content/HotSetting.h"
#include "devicesim/PatchServer.h"
#include "devicesim/TestCertificates.h"
#include "engine/http/HttpClient.h"
#include "tests/content/patcher/PatcherFixture.h"

namespace {

using devicesim::PatchFileSpec;
using devicesim::PatchServer;

// The fixture for runs against the plain HTTP server. The base constructor has already made the
// temporary folders and set the platform to Android, and the server member is built before this
// constructor's body runs, so both `Packaged` and `BaseUrl` can be used there. A manager created
// in a test body is destroyed before the fixture's client and server.
class PatchRun : public PatcherTest {
protected:
    PatchRun() {
        engine::Settings::Main().Set("patch.baseUrl", server.BaseUrl());
        Write(Packaged("Version.txt"), "Ver|1.1;Pkg|com.qorvi.ground");
    }

    // Two versions; 1.1 is this application's.
    void PublishTwoVersions() {
        // The data is chosen so that wrong picks show. "old.ab" belongs to another version and
        // must not be requested; "a.ab" is in both patches of 1.1 with different bytes, so reading
        // 3000 times 'a' proves that the later patch was used. In that patch the platform text is
        // a comma-separated list: "a.ab" names two platforms, the others one each.
        server.Publish({
            {"1.0", {{"1", "旧版", {{"old.ab", "old bytes"}}}}},
            {"1.1",
             {{"1", "第一版", {{"a.ab", "first a"}}},
              {"2", "新地图",
               {PatchFileSpec{"a.ab", std::string(3000, 'a'), "Android,IOS"},
                PatchFileSpec{"b.ab", "bee", "Android"}, PatchFileSpec{"w.ab", "windows only", "Windows"},
                PatchFileSpec{"i.ab", "ios only", "IOS"}}}}},
        });
    }

    // Runs the version check; the answer, or none when it never came.
    std::optional<bool> Check(HotPatchManager& hot) {
        // Captured from Info level so that a run without an answer can print what the patcher
        // logged on the way.
        engine::LogCapture log(engine::LogLevel::Info);
        std::optional<bool> answer;
        bool serverError = false;
        // The handler refers to a local of this function, while the manager lives on in the
        // caller, so it has to be removed by its id before returning.
        int id = hot.ServerInfoError.Add([&] { serverError = true; });
        hot.CheckVersion([&](bool h) { answer = h; });
        // Either outcome ends the wait, so a server error doesn't use up the whole time limit. An
        // empty optional equals neither true nor false, so a test comparing the result with either
        // value also fails when no answer came.
        StepUntil([&] { return answer.has_value() || serverError; });
        hot.ServerInfoError.Remove(id);
        if (!answer) ADD_FAILURE() << "no answer; log:\n" << log.All();
        return answer;
    }

    // Runs download passes until done or an item error; the error names.
    std::optional<std::string> Download(HotPatchManager& hot, bool& finished) {
        // Stays empty both on success and when the wait runs out; only `finished` tells these two
        // apart, which is why callers check it as well.
        std::optional<std::string> error;
        int id = hot.ItemError.Add([&](const std::string& names) { error = names; });
        hot.StartDownLoadAB([&] { finished = true; });
        StepUntil([&] { return finished || error.has_value(); });
        hot.ItemError.Remove(id);
        return error;
    }

    // Declared before the client so that it is destroyed after it: members go in reverse order.
    PatchServer server;
    engine::HttpClient client;
};

TEST_F(PatchRun, NewVersionDownloadsThisPlatformsFilesAndRecordsTheLocalInfo) {
    PublishTwoVersions();
    HotPatchManager hot;
    hot.client = &client;
    int overs = 0;
    hot.LoadOver.Add([&] { ++overs; });

    ASSERT_EQ(Check(hot), true);
    EXPECT_EQ(hot.CurVersion(), "1.1");
    ASSERT_TRUE(hot.m_GameVersion);
    EXPECT_EQ(hot.m_GameVersion->Version, "1.1");
    ASSERT_TRUE(hot.CurrentPatches());
    EXPECT_EQ(hot.CurrentPatches()->Des, "新地图");
    // Of the four files in patch 2, "w.ab" and "i.ab" don't name Android and are left out.
    ASSERT_EQ(hot.m_DownLoadList.size(), 2u);  // a.ab and b.ab on Android
    // Sizes are counted in units of 1024 bytes: 3000 and 3 bytes make 3003 / 1024, about 2.93.
    EXPECT_FLOAT_EQ(hot.LoadSumSize(), (3000.0f + 3.0f) / 1024.0f);
    EXPECT_EQ(hot.LoadFileCount(), 2);
    // The path lookup also knows files which the platform filter keeps out of the download list; a
    // name in no patch gives an empty string.
    EXPECT_EQ(hot.ComputeABPath("w.ab"), HotSetting::DownLoadPath() + "/w.ab");
    EXPECT_EQ(hot.ComputeABPath("nope.ab"), "");

    bool finished = false;
    EXPECT_EQ(Download(hot, finished), std::nullopt);
    EXPECT_TRUE(finished);
    EXPECT_EQ(overs, 1);
    EXPECT_FALSE(hot.StartDownload);
    EXPECT_FLOAT_EQ(hot.GetProgress(), 1.0f);
    EXPECT_EQ(Read(HotSetting::DownLoadPath() + "/a.ab"), std::string(3000, 'a'));
    EXPECT_EQ(Read(HotSetting::DownLoadPath() + "/b.ab"), "bee");
    EXPECT_FALSE(Exists(HotSetting::DownLoadPath() + "/w.ab"));
    EXPECT_FALSE(Exists(HotSetting::DownLoadPath() + "/i.ab"));
    // No partial file may stay beside the finished one.
    EXPECT_FALSE(Exists(HotSetting::DownLoadPath() + "/a.ab.part"));
    EXPECT_EQ(server.FileRequests("old.ab"), 0);

    // The saved copy holds the server's whole information, both versions, and not just the entry
    // for 1.1.
    auto local = BinarySerializeOpt::XmlDeserialize<ServerInfo>(HotSetting::LocalXmlPath());
    ASSERT_TRUE(local);
    EXPECT_EQ(local->GameVersion.size(), 2u);

    // A second start finds nothing to do and asks for no file.
    HotPatchManager again;
    // The new manager shares no state with the first one, so its answer rests on what the first
    // run left on disk. The request count of "a.ab" staying at 1 shows that nothing was fetched
    // again.
    again.client = &client;
    EXPECT_EQ(Check(again), false);
    EXPECT_EQ(server.FileRequests("a.ab"), 1);
}

TEST_F(PatchRun, FilesAlreadyCurrentAreNotQueued) {
    PublishTwoVersions();
    // Same bytes as published, so this file counts as current. "b.ab" is present too but with
    // other content: being there is not enough to be skipped. Both must be written before the
    // check, which fills the list.
    Write(HotSetting::DownLoadPath() + "/a.ab", std::string(3000, 'a'));
    Write(HotSetting::DownLoadPath() + "/b.ab", "stale");
    HotPatchManager hot;
    hot.client = &client;
    ASSERT_EQ(Check(hot), true);
    ASSERT_EQ(hot.m_DownLoadList.size(), 1u);
    EXPECT_EQ(hot.m_DownLoadList[0].Name, "b.ab");
}

TEST_F(PatchRun, SamePatchInLocalInfoMeansNothingToDo) {
    PublishTwoVersions();
    // With the server's own information as the local copy, the answer is no although neither
    // bundle is on disk: matching patch information settles it before any file is looked at.
    Write(HotSetting::LocalXmlPath(), server.ServerInfoXml());
    HotPatchManager hot;
    hot.client = &client;
    EXPECT_EQ(Check(hot), false);
    EXPECT_TRUE(hot.m_DownLoadList.empty());
    // A local file without this version's entry: also nothing, as the check says.
    Write(HotSetting::LocalXmlPath(), "<ServerInfo><GameVersion><Version>0.9</Version></GameVersion></ServerInfo>");
    EXPECT_FALSE(hot.CheckLocalAndServerPatch());
}

TEST_F(PatchRun, PlatformFilterFollowsTheRunningPlatform) {
    PublishTwoVersions();
    struct Case {
        engine::RuntimePlatform platform;
        std::vector<std::string> names;
    } cases[] = {
        {engine::RuntimePlatform::Android, {"a.ab", "b.ab"}},
        {engine::RuntimePlatform::IPhonePlayer, {"a.ab", "i.ab"}},
        {engine::RuntimePlatform::WindowsPlayer, {"w.ab"}},
        {engine::RuntimePlatform::WindowsEditor, {"a.ab", "b.ab", "w.ab", "i.ab"}},
        {engine::RuntimePlatform::LinuxPlayer, {}},
    };
    HotPatchManager hot;
    hot.client = &client;
    // One check brings the server's information; after that the loop only recomputes the list,
    // with no further request.
    ASSERT_EQ(Check(hot), true);
    for (const Case& c : cases) {
        engine::Application::SetPlatform(c.platform);
        // Must rebuild the list from nothing. If it appended, the second case would still carry
        // "a.ab" and "b.ab" from Android and the exact comparison would fail. The names are
        // expected in the order in which they were published.
        hot.ComputeDownload();
        std::vector<std::string> names;
        for (const Patch& p : hot.m_DownLoadList) names.push_back(p.Name);
        // The editor takes all four files whatever they name, while Linux, named by none, gets an
        // empty list. The number printed on failure tells which case it was.
        EXPECT_EQ(names, c.names) << static_cast<int>(c.platform);
    }
}

TEST_F(PatchRun, CorruptedFileIsDeletedAndFetchedAgain) {
    PublishTwoVersions();
    // Two bad deliveries, then a good one: the first pass and the first repeat fail the MD5 check
    // and the second repeat succeeds. That gives three requests, two counted repeats and two log
    // lines.
    server.CorruptNext("a.ab", 2);
    HotPatchManager hot;
    hot.client = &client;
    ASSERT_EQ(Check(hot), true);
    engine::LogCapture log;
    bool finished = false;
    EXPECT_EQ(Download(hot, finished), std::nullopt);
    EXPECT_TRUE(finished);
    EXPECT_EQ(server.FileRequests("a.ab"), 3);
    EXPECT_EQ(server.FileRequests("b.ab"), 1);  // verified in the first pass, never again
    EXPECT_EQ(hot.m_TryDownCount, 2);
    EXPECT_EQ(log.Count("此文件a.abMD5校验失败，即将重新下载"), 2u);
    EXPECT_EQ(Read(HotSetting::DownLoadPath() + "/a.ab"), std::string(3000, 'a'));
}

TEST_F(PatchRun, StillCorruptAfterFourRepeatsRaisesItemError) {
    PublishTwoVersions();
    // 100 is simply more than the patcher will ask for, so no request for either file gets good
    // bytes.
    server.CorruptNext("a.ab", 100);
    server.CorruptNext("b.ab", 100);
    HotPatchManager hot;
    hot.client = &client;
    ASSERT_EQ(Check(hot), true);
    engine::LogCapture log;
    bool finished = false;
    // The error text joins the failed names, each followed by a semicolon, the last one too.
    EXPECT_EQ(Download(hot, finished), "a.ab;b.ab;");
    EXPECT_FALSE(finished);
    EXPECT_FALSE(hot.StartDownload);
    // The first pass plus four repeats.
    EXPECT_EQ(server.FileRequests("a.ab"), 5);
    EXPECT_TRUE(log.Contains("资源重复下载4次MD5校验都失败，请检查资源a.ab;b.ab;"));
    // Neither the bad file nor the local information may remain: a saved copy would make the next
    // check answer that there is nothing to do, as `SamePatchInLocalInfoMeansNothingToDo` shows.
    EXPECT_FALSE(Exists(HotSetting::DownLoadPath() + "/a.ab"));
    EXPECT_FALSE(Exists(HotSetting::LocalXmlPath()));
}

TEST_F(PatchRun, UnreachableVersionFileRaisesServerInfoError) {
    PublishTwoVersions();
    server.FailServerInfo(503);
    HotPatchManager hot;
    hot.client = &client;
    engine::LogCapture log;
    bool error = false;
    // `Check` is not used here because it reports a missing answer as a failure, and a missing
    // answer is what this test wants.
    hot.ServerInfoError.Add([&] { error = true; });
    std::optional<bool> answer;
    hot.CheckVersion([&](bool h) { answer = h; });
    EXPECT_TRUE(StepUntil([&] { return error; }));
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(log.Contains("Download Error"));
}

TEST_F(PatchRun, EmptyPassVerifiesAtOnce) {
    HotPatchManager hot;
    hot.client = &client;
    // A leftover entry with an empty download list; the pass has to clear it although it fetched
    // nothing.
    hot.m_DownLoadMD5Dic["x"] = "y";
    int overs = 0;
    hot.LoadOver.Add([&] { ++overs; });
    bool called = false;
    hot.StartDownLoadAB([&] { called = true; });
    // True without one step of the loop, so with nothing queued the callback runs inside
    // `StartDownLoadAB` itself. Callers must be ready for that.
    EXPECT_TRUE(called);
    EXPECT_EQ(overs, 1);
    EXPECT_FALSE(hot.StartDownload);
    EXPECT_TRUE(hot.m_DownLoadMD5Dic.empty());
}

TEST_F(PatcherTest, UnpacksMissingAndChangedPackagedFiles) {
    Write(Packaged("a.ab"), "packaged a");
    Write(Packaged("sub/b.ab"), "packaged b");
    Write(Packaged("c.ab"), "packaged c");
    ABMD5 list;
    // The last number is the size used for the sum. These are round figures rather than the real
    // byte counts, so the total of 50 can only come from the list.
    list.ABMD5List.push_back({"a.ab", PatchServer::Md5Hex("packaged a"), 10});
    list.ABMD5List.push_back({"sub/b.ab", PatchServer::Md5Hex("packaged b"), 20});
    list.ABMD5List.push_back({"c.ab", PatchServer::Md5Hex("packaged c"), 30});
    list.ABMD5List.push_back({"../escape.ab", PatchServer::Md5Hex("x"), 40});
    // Has to be in place before the manager is constructed, since the entries are expected right
    // after that. The folder name matches the Android platform set by the fixture.
    ASSERT_TRUE(BinarySerializeOpt::BinarySerilize(Packaged("MD5/Android/ABMD5.bytes"), list));
    Write(HotSetting::UnPackPath() + "/a.ab", "packaged a");  // current
    Write(HotSetting::UnPackPath() + "/c.ab", "old c");       // differs

    HotPatchManager hot;
    EXPECT_EQ(hot.m_PackedMd5.size(), 3u);  // the escaping name is refused
    ASSERT_TRUE(hot.ComputeUnPackFile());
    // "a.ab" is current and drops out, "c.ab" differs and "sub/b.ab" is missing. They come out in
    // name order, not in the order of the list above.
    EXPECT_EQ(hot.m_UnPackedList, (std::vector<std::string>{"c.ab", "sub/b.ab"}));
    // 30 for "c.ab" plus 20 for "sub/b.ab".
    EXPECT_FLOAT_EQ(hot.UnPackSumSize(), 50);
    ASSERT_TRUE(hot.ComputeUnPackFile());
    EXPECT_FLOAT_EQ(hot.UnPackSumSize(), 50);  // not doubled

    bool done = false;
    bool flagAtCallback = false;
    hot.StartUnackFile([&] {
        done = true;
        flagAtCallback = hot.StartUnPack;
    });
    EXPECT_TRUE(hot.StartUnPack);
    ASSERT_TRUE(StepUntil([&] { return done; }));
    // The flag is still set while the callback runs and is cleared only afterwards, so code in the
    // callback can't take it as a sign that unpacking has ended.
    EXPECT_TRUE(flagAtCallback);
    EXPECT_FALSE(hot.StartUnPack);
    EXPECT_FLOAT_EQ(hot.GetUnpackProgress(), 1.0f);
    EXPECT_EQ(Read(HotSetting::UnPackPath() + "/c.ab"), "packaged c");
    EXPECT_EQ(Read(HotSetting::UnPackPath() + "/sub/b.ab"), "packaged b");
    EXPECT_FALSE(hot.ComputeUnPackFile());
}

TEST(PatchServerWire, VersionFileArrivesWhole) {
    devicesim::PatchServer server;
    server.Publish({{"1.1", {{"2", "新地图", {{"a.ab", std::string(3000, 'a')}, {"b.ab", "bee"}}}}}});
    // Blocking requests without a manager or a frame loop, so a failure here points at the server
    // or the HTTP client and not at the patcher.
    engine::HttpResult r =
        engine::HttpClient::PerformBlocking(engine::HttpRequest::Get(server.BaseUrl() + PatchServer::kFolder + "/ServerInfo.xml"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, server.ServerInfoXml());
    r = engine::HttpClient::PerformBlocking(engine::HttpRequest::Get(server.BaseUrl() + PatchServer::kFolder + "/AssetBundles/a.ab"));
    EXPECT_EQ(r.body, std::string(3000, 'a'));
}

TEST_F(PatcherTest, HttpsPatchBaseVerifiesTheServer) {
    devicesim::ServerOptions options;
    options.tls = true;
    PatchServer server(options);
    // `rfind` with start 0 can only match at the beginning, so the result 0 means the address
    // starts with this prefix.
    ASSERT_EQ(server.BaseUrl().rfind("https://", 0), 0u);
    server.Publish({{"1.1", {{"2", "d", {{"a.ab", "secure", "Android"}}}}}});
    engine::Settings::Main().Set("patch.baseUrl", server.BaseUrl());
    Write(Packaged("Version.txt"), "Ver|1.1;Pkg|p");
    engine::HttpClient client;

    {  // Not trusted: the version file cannot be had.
        engine::LogCapture log;
        HotPatchManager hot;
        hot.client = &client;
        bool error = false;
        hot.ServerInfoError.Add([&] { error = true; });
        hot.CheckVersion([](bool) {});
        EXPECT_TRUE(StepUntil([&] { return error; }));
        // The error text follows the fixed message without a space, and here it begins with "tls".
        EXPECT_TRUE(log.Contains("Download Errortls"));
    }
    // Set while the client already exists, so the setting has to take effect on requests made
    // later by that same client.
    engine::Settings::Main().Set("patch.caFile", devicesim::TestCertificates::Get().caFile);
    HotPatchManager hot;
    hot.client = &client;
    std::optional<bool> answer;
    hot.CheckVersion([&](bool h) { answer = h; });
    ASSERT_TRUE(StepUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    bool done = false;
    hot.StartDownLoadAB([&] { done = true; });
    EXPECT_TRUE(StepUntil([&] { return done; }));
    // The base destructor removes the setting as well, which covers an early exit by one of the
    // assertions above.
    engine::Settings::Main().Remove("patch.caFile");
    EXPECT_EQ(Read(HotSetting::DownLoadPath() + "/a.ab"), "secure");
}

}  // namespace
