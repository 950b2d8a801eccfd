/*
 * Exercises helpers for scene search, rays, texts, sorting, tweens, folders, object creation and
 * packages against real engine objects and files. Tests that need a scene share a fixture whose
 * manual clock moves when Frames steps the loop, so the time given to a tween is plain arithmetic.
 * The fixtures for rays and packages build on it, adding a tagged camera or a temporary package
 * folder. PATH, the working folder, the time scale and the packaged data path belong to the whole
 * process, so the test or its teardown puts them back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <any>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/packages/ContentPackage.h"
#include "engine/packages/PackageBuilder.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Camera.h"
#include "foundation/ColliderListener.h"
#include "foundation/DeveloperExtension.h"
#include "foundation/LoadABPrefab.h"
#include "foundation/MethodMaker.h"
#include "foundation/Utils.h"

using engine::SceneObject;
using engine::Vector3;
namespace fs = std::filesystem;

namespace {

// Stderr output is switched in the constructor and destructor, so a derived fixture can override
// SetUp and TearDown without calling back here.
class SceneTest : public testing::Test {
protected:
    SceneTest() { engine::Log::SetStderr(false); }
    ~SceneTest() override { engine::Log::SetStderr(true); }
    SceneObject* Make(const char* name, SceneObject* parent = nullptr) {
        return SceneObject::Create(name, parent ? parent->GetTransform() : nullptr);
    }
    void Frames(int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) loop.Step(dt);
    }
    engine::Loop loop{engine::ManualClock{}};
};

// ---- finding ----

TEST_F(SceneTest, FindDeepChildSearchesDirectChildrenFirstThenBranchesInOrder) {
    auto* root = Make("X");  // its own name is never the answer
    // Branches below root, in child order: A with A1/A2/X and then A3/Deeper/Y, B with X, C with
    // C1/Y.
    auto* a = Make("A", root);
    auto* a1 = Make("A1", a);
    auto* deepX = Make("X", Make("A2", a1));
    auto* b = Make("B", root);
    auto* bX = Make("X", b);
    auto* c = Make("C", root);
    auto* cY = Make("Y", Make("C1", c));
    auto* aY = Make("Y", Make("Deeper", Make("A3", a)));

    EXPECT_EQ(Utils::FindDeepChild(root, "A2")->Owner(), a1->GetTransform()->GetChild(0)->Owner()) << "three levels down";
    // A/A1/A2/X wins over the much shallower B/X: once the direct children of a node have failed,
    // each branch is searched to its end before the next one starts.
    EXPECT_EQ(Utils::FindDeepChild(root, "X")->Owner(), deepX) << "earliest branch wins";
    EXPECT_EQ(Utils::FindDeepChild(b, "X")->Owner(), bX);
    EXPECT_EQ(Utils::FindDeepChild(a, "Y")->Owner(), aY);
    EXPECT_EQ(Utils::FindDeepChild(root, "Y")->Owner(), aY) << "A's branch comes before C's";
    EXPECT_EQ(Utils::FindDeepChild(c, "Y")->Owner(), cY);
    EXPECT_EQ(Utils::FindDeepChild(root, "C/C1")->Owner(), cY->Parent()) << "a slash path";
    EXPECT_EQ(Utils::FindDeepChild(root, "nothing"), nullptr);
    EXPECT_EQ(Utils::FindDeepChild(nullptr, "A"), nullptr);

    // a direct child beats a deeper node of an earlier sibling
    auto* top = Make("top");
    Make("Z", Make("first", top));
    auto* directZ = Make("Z", top);
    EXPECT_EQ(Utils::FindDeepChild(top, "Z")->Owner(), directZ);
}

TEST_F(SceneTest, ComponentLookUpsDownAndUp) {
    auto* root = Make("root");
    root->AddComponent<engine::BoxCollider>();
    auto* leaf = Make("leaf", Make("mid", root));
    // The leaf is found but has no collider yet, so the result is null; the collider on root is
    // not taken in its place.
    EXPECT_EQ(Utils::FindDeepChild<engine::BoxCollider>(root, "leaf"), nullptr);
    leaf->AddComponent<engine::BoxCollider>();
    EXPECT_EQ(Utils::FindDeepChild<engine::BoxCollider>(root, "leaf"), leaf->GetComponent<engine::BoxCollider>());
    EXPECT_EQ(Utils::FindInParents<engine::BoxCollider>(leaf), leaf->GetComponent<engine::BoxCollider>());
    // The search starts with the given object itself, then climbs: from leaf it stops at once,
    // from mid it goes on to root.
    EXPECT_EQ(Utils::FindInParents<engine::BoxCollider>(leaf->Parent()), root->GetComponent<engine::BoxCollider>());
    EXPECT_EQ(Utils::FindInParents<engine::Camera>(leaf), nullptr);
    EXPECT_EQ(Utils::FindInParents<engine::BoxCollider>(nullptr), nullptr);
}

TEST(SceneUtils, EnumTableMapsEveryName) {
    const auto table = Utils::GetEnumStringToType<qorvi::Util::ColliderType>();
    ASSERT_EQ(table.size(), 8u);
    EXPECT_EQ(table.at("ParticleTrigger"), qorvi::Util::ColliderType::ParticleTrigger);
    EXPECT_EQ(table.at("CollisionStay"), qorvi::Util::ColliderType::CollisionStay);
}

struct AngleCase {
    Vector3 from, to, n;
    float degrees;
};
class SignedAngle : public testing::TestWithParam<AngleCase> {};
TEST_P(SignedAngle, IsSignedByTheAxis) {
    EXPECT_NEAR(Utils::AngleSigned(GetParam().from, GetParam().to, GetParam().n), GetParam().degrees, 1e-3f);
}
// Turning x towards z about +y is negative: the cross product of (1,0,0) and (0,0,1) is (0,-1,0),
// against the axis, so -90. With the axis flipped to -y the same turn counts as positive, hence
// 45. In the nearly opposite case the tiny z of 0.0001 alone decides the sign and leaves the
// result about 0.006 degrees short of -180.
INSTANTIATE_TEST_SUITE_P(Cases, SignedAngle,
                         testing::Values(AngleCase{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, -90},
                                         AngleCase{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 90},
                                         AngleCase{{1, 0, 0}, {1, 0, 1}, {0, -1, 0}, 45},
                                         AngleCase{{1, 0, 0}, {-1, 0, 0.0001f}, {0, 1, 0}, -179.9943f},
                                         AngleCase{{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, 0}));

// ---- rays from the main camera ----

class RayTest : public SceneTest {
protected:
    // The ray helpers need a camera tagged MainCamera. It stays at the origin, and the walls stand
    // in front of it along +z. TagMark is the layer IsInMarkArea uses when no name is given.
    void SetUp() override {
        auto* cam = Make("cam");
        cam->SetTag("MainCamera");
        cam->AddComponent<engine::Camera>();
        engine::LayerMask::SetLayerName(8, "TagMark");
        engine::LayerMask::SetLayerName(9, "Other");
    }
    SceneObject* Wall(const char* name, Vector3 at, int layer) {
        auto* w = Make(name);
        w->SetLayer(layer);
        w->GetTransform()->SetPosition(at);
        w->AddComponent<engine::BoxCollider>()->size = {2, 2, 0.2f};
        return w;
    }
};

TEST_F(RayTest, BodyPointNormalReportsTheFirstSurface) {
    Wall("wall", {0, 0, 10}, 5);
    // The odd start value cannot be mistaken for a result. After the hit it holds the surface
    // normal, and the miss below must reset it to zero, not leave the last normal in place.
    Vector3 normal{9, 9, 9};
    EXPECT_TRUE(Utils::GetBodyPointNormal({0, 0, 10}, normal));
    EXPECT_NEAR(normal.z, -1.0f, 1e-4f);
    EXPECT_FALSE(Utils::GetBodyPointNormal({0, 50, 10}, normal));
    EXPECT_EQ(normal, Vector3(0, 0, 0));
}

TEST_F(RayTest, MarkAreaHitsOnlyItsLayerWithinReach) {
    Wall("mark", {0, 0, 10}, 8);
    Wall("other", {5, 0, 10}, 9);
    // The distance is about 2062, from legs of 500 and 2000. Lying off to the side keeps the ray
    // clear of the mark wall: at z 10 it has reached x -2.5, while that wall ends at -1.
    Wall("far", {-500, 0, 2000}, 8);
    Wall("last", {10, 0, 10}, 31);
    EXPECT_TRUE(Utils::IsInMarkArea({0, 0, 10}));
    EXPECT_FALSE(Utils::IsInMarkArea({5, 0, 10})) << "another layer";
    EXPECT_FALSE(Utils::IsInMarkArea({-500, 0, 2000})) << "beyond 1000";
    EXPECT_TRUE(Utils::IsInMarkArea({5, 0, 10}, "Other"));
    // an unknown layer name is index -1, whose mask selects layer 31
    EXPECT_TRUE(Utils::IsInMarkArea({10, 0, 10}, "no such layer"));
    EXPECT_FALSE(Utils::IsInMarkArea({0, 0, 10}, "no such layer"));
}

// Uses the plain scene fixture, which makes no camera. A zero duration and a null callback do not
// spare CameraPath the camera look-up.
TEST_F(SceneTest, RaysWithoutAMainCameraFail) {
    Vector3 normal;
    EXPECT_THROW(Utils::GetBodyPointNormal({0, 0, 1}, normal), std::runtime_error);
    EXPECT_THROW(Utils::IsInMarkArea({0, 0, 1}), std::runtime_error);
    EXPECT_THROW(Utils::CameraPath({0, 0, 0}, {0, 0, 0}, 0, nullptr, true, engine::Ease::Linear), std::runtime_error);
}

// ---- texts ----

struct TextCase {
    int seconds;
    const char* text;
};
class TimeStr : public testing::TestWithParam<TextCase> {};
TEST_P(TimeStr, UsesChineseUnits) { EXPECT_EQ(Utils::GetTimeStr(GetParam().seconds), GetParam().text); }
// Hours and minutes are left out when zero, seconds are not: 3605 is 3600 + 5, so no minutes
// appear, and 3600 still ends in 0 seconds.
INSTANTIATE_TEST_SUITE_P(Cases, TimeStr,
                         testing::Values(TextCase{3605, "1时5秒"}, TextCase{65, "1分5秒"}, TextCase{3600, "1时0秒"},
                                         TextCase{0, "0秒"}, TextCase{3725, "1时2分5秒"}, TextCase{59, "59秒"}));

class FormatTime : public testing::TestWithParam<TextCase> {};
TEST_P(FormatTime, IsMinutesColonSeconds) { EXPECT_EQ(DeveloperExtension::GetFormatTime(GetParam().seconds), GetParam().text); }
// Minutes do not roll over into hours: 6001 is 100 * 60 + 1 and gives 100:01. Both parts are
// padded to at least two digits.
INSTANTIATE_TEST_SUITE_P(Cases, FormatTime,
                         testing::Values(TextCase{65, "01:05"}, TextCase{600, "10:00"}, TextCase{3600, "60:00"},
                                         TextCase{0, "00:00"}, TextCase{599, "09:59"}, TextCase{6001, "100:01"}));

TEST(DeveloperText, ColourTagsUseSixUpperCaseDigits) {
    EXPECT_EQ(DeveloperExtension::SetColor("错误", engine::Color(1, 0, 0, 1)), "<color=#FF0000>错误</color>");
    // 0.5 * 255 is 127.5, which rounds up to 128, hex 80. Alpha is left out: even 0 adds no
    // digits.
    EXPECT_EQ(DeveloperExtension::ToHtml(engine::Color(0, 0.5f, 1, 0)), "0080FF");
}

TEST(DeveloperList, GetGivesTheFirstMatchOrTheDefault) {
    const std::vector<int> v{3, 8, 10, 12};
    EXPECT_EQ(DeveloperExtension::Get(v, [](int x) { return x % 2 == 0; }), 8);
    // No match gives a default value, so for ints a caller cannot tell it from an element that is
    // really 0.
    EXPECT_EQ(DeveloperExtension::Get(v, [](int x) { return x > 100; }), 0);
    const std::vector<std::string> s{"a", "bb"};
    EXPECT_EQ(DeveloperExtension::Get(s, [](const std::string& x) { return x.size() == 3; }), "");
}

// ---- quicksort ----

TEST(DeveloperSort, SortsInPlaceAndByKey) {
    std::vector<int> v{5, 3, 9, 1, 5, 0, -2, 7, 3};
    DeveloperExtension::Quick(v);
    EXPECT_EQ(v, (std::vector<int>{-2, 0, 1, 3, 3, 5, 5, 7, 9}));
    std::vector<std::string> words{"ccc", "a", "bb", "dddd", ""};
    int keys = 0;
    DeveloperExtension::Quick(words, [&](const std::string& w) { ++keys; return w.size(); });
    EXPECT_EQ(words, (std::vector<std::string>{"", "a", "bb", "ccc", "dddd"}));
    // Caching would need only five calls, one per word. A key function runs more often than that
    // and must give the same answer for an element each time.
    EXPECT_GT(keys, 8) << "keys are computed at every comparison";
    std::vector<int> empty;
    DeveloperExtension::Quick(empty);
    // Each partition of sorted input takes off just the pivot, so plain recursion into the rest
    // would nest about 50000 calls.
    std::vector<int> sorted(50000);
    for (int i = 0; i < 50000; ++i) sorted[static_cast<std::size_t>(i)] = i;
    DeveloperExtension::Quick(sorted);  // the worst case for a first-element pivot, without a deep stack
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
}

// Compares by value but answers 2 where it means "greater".
struct Loud {
    int v;
    // The sort tests for exactly 1, so it takes this 2 as not greater, while -1 and 0 keep their
    // usual meaning.
    int CompareTo(const Loud& o) const { return v > o.v ? 2 : (v < o.v ? -1 : 0); }
    bool operator==(const Loud&) const = default;
};

TEST(DeveloperSort, OnlyExactlyOneCountsAsGreater) {
    std::vector<Loud> a{{1}, {3}, {2}};
    DeveloperExtension::Quick(a);
    // pivot 1: nothing is "greater", 3 moves down to index 0 ... the pairs stay unordered
    EXPECT_FALSE(std::is_sorted(a.begin(), a.end(), [](const Loud& x, const Loud& y) { return x.v < y.v; }));
    std::vector<Loud> b{{2}, {1}};
    DeveloperExtension::Quick(b);
    EXPECT_EQ(b, (std::vector<Loud>{{1}, {2}})) << "exact -1 still moves the smaller one";
}

// ---- tweened moves ----

TEST_F(SceneTest, MovesRunOnUnscaledTimeAndCallBack) {
    auto* parent = Make("parent");
    parent->GetTransform()->SetPosition({100, 0, 0});
    auto* car = Make("car", parent);
    engine::Time::SetTimeScale(0);
    int done = 0;
    Utils::MoveModel(car, {1, 2, 3}, 0.5f, [&] { ++done; }, false, engine::Ease::Linear);
    // Scaled time stands still, so only unscaled time can finish the move: 14 steps of 0.05 make
    // 0.7 seconds, past its 0.5.
    Frames(14);
    engine::Time::SetTimeScale(1);
    EXPECT_EQ(done, 1);
    // With the flag false the target is local: under the parent at x 100 the world position is
    // (101,2,3). The call below passes true, so its target is in world space and the local x
    // becomes -100.
    EXPECT_EQ(car->GetTransform()->LocalPosition(), Vector3(1, 2, 3));

    Utils::MoveAndRotateTo(car, {0, 0, 5}, {0, 90, 0}, 0.3f, [&] { ++done; }, true, engine::Ease::InQuad);
    Frames(10);
    EXPECT_EQ(done, 2);
    EXPECT_NEAR(car->GetTransform()->Position().z, 5, 1e-4f);
    EXPECT_NEAR(car->GetTransform()->EulerAngles().y, 90, 1e-2f);
}

TEST_F(SceneTest, RotationTakesTheShortWay) {
    auto* car = Make("car");
    car->GetTransform()->SetEulerAngles({0, 350, 0});
    Utils::RotateModel(car, {0, 10, 0}, 0.5f, nullptr, true);
    // Each frame is checked because both ways end at 10. The short way is +20 degrees through 360,
    // the long way -340 through 180. Twelve frames make 0.6 seconds, so the last ones see the turn
    // at rest.
    for (int i = 0; i < 12; ++i) {
        Frames(1);
        const float y = car->GetTransform()->EulerAngles().y;
        EXPECT_TRUE(y >= 349.9f || y <= 10.1f) << "passes 0, not 180: " << y;
    }
    EXPECT_NEAR(car->GetTransform()->EulerAngles().y, 10, 1e-2f);
}

TEST_F(SceneTest, CameraPathWithoutTimePlacesTheCameraAtOnce) {
    auto* cam = Make("cam");
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>();
    // No frame runs before the checks, so a duration of 0 must set the pose inside the call.
    Utils::CameraPath({1, 2, 3}, {30, 0, 0}, 0, nullptr, true, engine::Ease::Linear);
    EXPECT_EQ(cam->GetTransform()->Position(), Vector3(1, 2, 3));
    EXPECT_NEAR(cam->GetTransform()->EulerAngles().x, 30, 1e-3f);
    int called = 0;
    Utils::CameraPath({4, 5, 6}, {0, 0, 0}, 0.2f, [&] { ++called; }, false, engine::Ease::Linear);
    EXPECT_EQ(called, 0);
    Frames(6);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(cam->GetTransform()->LocalPosition(), Vector3(4, 5, 6));
}

// ---- packaged resources ----

TEST_F(SceneTest, UiTemplatesAndSpritesComeFromThePackagedResources) {
    engine::LogCapture log;
    EXPECT_EQ(Utils::LoadPrefabUI("none"), nullptr);
    EXPECT_EQ(Utils::LoadSprite("none"), nullptr);
    EXPECT_TRUE(log.Lines().empty()) << log.All();
    // Callers give the bare name; the helpers put Prefabs/UI/ or Sprite/UI/ before it.
    engine::Resources::AddJson("Prefabs/UI/details", {{"name", "Details"}, {"children", {{{"name", "TimeText"}}}}});
    auto* made = Utils::LoadPrefabUI("details");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(Utils::FindDeepChild(made, "TimeText"), nullptr);
    auto sprite = engine::Sprite::Create(std::make_shared<engine::Texture2D>(4, 4), {0, 0, 4, 4}, {0.5f, 0.5f});
    engine::Resources::Register<engine::Sprite>("Sprite/UI/icon", sprite);
    EXPECT_EQ(Utils::LoadSprite("icon"), sprite);
}

// ---- opening a folder ----

class OpenDirectoryTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        dir = fs::temp_directory_path() / ("gs-opendir-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        oldCwd = fs::current_path();
    }
    void TearDown() override {
        // Leave the folder first: a test may have made it the working folder, and it is removed
        // below.
        fs::current_path(oldCwd);
        DeveloperExtension::SetOpener(nullptr);
        if (!oldPath.empty()) ::setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
        engine::Log::SetStderr(true);
    }
    // A stand-in "xdg-open" first on PATH that writes its argument count and arguments.
    void FakeOpener() {
        const fs::path bin = dir / "bin";
        fs::create_directories(bin);
        // The script writes to seen.tmp and then renames it, so the waiting test does not read a
        // half-written file. The output is the argument count on one line, then each argument on
        // its own: a single argument gives 1 and the path.
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << (dir / "seen.tmp").string()
                                        << "\"\nmv \"" << (dir / "seen.tmp").string() << "\" \"" << (dir / "seen").string()
                                        << "\"\n";
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        // The old PATH is kept for TearDown and stays behind the new entry, as the script needs mv
        // from it.
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    }
    std::string WaitForSeen() {
        // The opener runs as its own process, so this polls for at most 400 * 10 ms, about 4
        // seconds. After a timeout the file cannot be opened and the text is empty, which fails
        // the caller's comparison instead of hanging.
        for (int i = 0; i < 400 && !fs::exists(dir / "seen"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(dir / "seen");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    fs::path oldCwd;
    std::string oldPath;
};

TEST_F(OpenDirectoryTest, AMissingFolderIsOnlyLogged) {
    std::vector<std::string> opened;
    DeveloperExtension::SetOpener([&](const std::string& f) { opened.push_back(f); });
    engine::LogCapture log;
    DeveloperExtension::OpenDirectory((dir / "missing").string());
    // An empty name is dropped without a log line; the count of 1 below is for the missing folder
    // alone.
    DeveloperExtension::OpenDirectory("");
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(log.Contains("No Directory: " + (dir / "missing").string()));
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(OpenDirectoryTest, TheFolderReachesTheOpenerAsOneArgumentWithoutAShell) {
    // A shell would split this name at the spaces and run touch for both the semicolon and the $(
    // ) part.
    const fs::path odd = dir / "a b; touch pwned $(touch pwned2) '\"";
    fs::create_directories(odd);
    FakeOpener();
    // Files made by a stray touch would land in the working folder, so it is set to where the
    // checks below look. It is also the base for the relative name further down.
    fs::current_path(dir);
    DeveloperExtension::OpenDirectory(odd.string());
    EXPECT_EQ(WaitForSeen(), "1\n" + odd.string() + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(dir / "pwned2"));
    // Otherwise the next wait would return at once with the first result.
    fs::remove(dir / "seen");

    fs::create_directories(dir / "-rf");
    DeveloperExtension::OpenDirectory("-rf");  // relative: made absolute, never an option
    EXPECT_EQ(WaitForSeen(), "1\n" + (dir / "-rf").string() + "\n");
}

TEST_F(OpenDirectoryTest, WithoutADesktopOpenerItOnlyLogs) {
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir / "empty").string().c_str(), 1);
    engine::LogCapture log;
    DeveloperExtension::OpenDirectory(dir.string());
    EXPECT_TRUE(log.Contains("OpenDirectory: no desktop opener")) << log.All();
}

// ---- objects from type names ----

struct Shape {
    virtual ~Shape() = default;
    virtual float Area() const = 0;
};
struct Square : Shape {
    // The area shows which constructor ran: 1 for the default side, 9 for 3.0f, and 16 for 2 * 2.
    float side = 1;
    Square() = default;
    explicit Square(float s) : side(s) {}
    Square(float a, int times) : side(a * static_cast<float>(times)) {}
    float Area() const override { return side * side; }
};

class MethodMakerTest : public testing::Test {
protected:
    // Registration is static and outlives a single test, so it is done once for the suite. One
    // name carries three constructors: the default through the factory, the other two told apart
    // by their argument types.
    static void SetUpTestSuite() {
        refl::Factory<Shape>::Register("com.qorvi.Demo.Square", [] { return std::unique_ptr<Shape>(new Square()); });
        MethodMaker::RegisterConstructor<Shape, Square, float>("com.qorvi.Demo.Square");
        MethodMaker::RegisterConstructor<Shape, Square, float, int>("com.qorvi.Demo.Square");
    }
    void SetUp() override { engine::Log::SetStderr(false); }
    void TearDown() override { engine::Log::SetStderr(true); }
};

TEST_F(MethodMakerTest, RegisteredNamesMakeObjects) {
    EXPECT_FLOAT_EQ(MethodMaker::CreateObject<Shape>("com.qorvi.Demo.Square")->Area(), 1);
    EXPECT_FLOAT_EQ(MethodMaker::CreateObject<Shape>("com.qorvi.Demo.Square", {std::any(3.0f)})->Area(), 9);
    EXPECT_FLOAT_EQ(MethodMaker::CreateObject<Shape>("com.qorvi.Demo.Square", {std::any(2.0f), std::any(2)})->Area(), 16);
    EXPECT_FLOAT_EQ(MethodMaker::CreateObject<Shape>("com.qorvi.Demo.Square", std::vector<std::any>{})->Area(), 1);
    EXPECT_FLOAT_EQ(MethodMaker::CreateObject<Shape>("/no/such/module.so", "com.qorvi.Demo.Square")->Area(), 1);
}

TEST_F(MethodMakerTest, UnknownNamesAreLoggedAndRaisedOrAnsweredWithNull) {
    engine::LogCapture log;
    // The form with only a name throws; those with arguments or a module path answer null and
    // leave just the log line.
    EXPECT_THROW(MethodMaker::CreateObject<Shape>("Circle"), std::runtime_error);
    EXPECT_TRUE(log.Contains("Circle创建失败！"));
    log.Clear();
    // std::any matches the exact type, with no conversion, so a double finds no constructor here.
    EXPECT_EQ(MethodMaker::CreateObject<Shape>("com.qorvi.Demo.Square", {std::any(3.0)}), nullptr) << "double is not float";
    EXPECT_TRUE(log.Contains("com.qorvi.Demo.Square创建失败！"));
    log.Clear();
    EXPECT_EQ(MethodMaker::CreateObject<Shape>(GS_BINARY_DIR "/libfoundation.so", "Circle"), nullptr);
    EXPECT_TRUE(log.Contains("Circle")) << "logged at information level";
}

// ---- templates from content packages ----

class ABPrefabTest : public SceneTest {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gs-abprefab-" + std::to_string(::getpid()));
        fs::create_directories(dir / "Android");
        oldData = engine::Application::packagedDataPath();
        engine::Application::SetPackagedDataPath(dir.string());
    }
    void TearDown() override {
        engine::ContentPackage::UnloadAllPackages(false);
        engine::Application::SetPackagedDataPath(oldData);
        fs::remove_all(dir);
    }
    void Package(const fs::path& file, const std::string& name, const std::string& asset, const std::string& type,
                 const std::string& body) {
        engine::PackageBuilder b(name);
        std::string error;
        // ASSERT_TRUE needs a void function and returns from this helper only; the calling test
        // goes on after a failure.
        ASSERT_TRUE(b.AddBytes(asset, type, std::vector<std::uint8_t>(body.begin(), body.end()), error)) << error;
        ASSERT_TRUE(b.WriteToFile(file.string(), error)) << error;
    }
    fs::path dir;
    std::string oldData;
};

TEST_F(ABPrefabTest, MakesTheTemplateAndLetsThePackageGo) {
    Package(dir / "Android" / "car", "car", "car", "template", R"({"name":"Car","children":[{"name":"Wheel"}]})");
    auto* car = LoadABPrefab::LoadABPrefabs("car");
    ASSERT_NE(car, nullptr);
    EXPECT_NE(Utils::FindDeepChild(car, "Wheel"), nullptr);
    EXPECT_EQ(engine::ContentPackage::FindLoaded("car"), nullptr);
    Frames(1);
    EXPECT_TRUE(car->IsAlive()) << "the instance outlives the package";
    EXPECT_NE(LoadABPrefab::LoadABPrefabs("car"), nullptr) << "loads again";
}

TEST_F(ABPrefabTest, APackageWithoutTheTemplateIsUnloadedAgain) {
    // The package opens but holds only a text asset called other, so the failure comes after
    // loading, when the package must still be let go.
    Package(dir / "Android" / "voice", "voice", "other", "text", "hello");
    EXPECT_EQ(LoadABPrefab::LoadABPrefabs("voice"), nullptr);
    EXPECT_EQ(engine::ContentPackage::FindLoaded("voice"), nullptr);
    EXPECT_EQ(LoadABPrefab::LoadABPrefabs("voice"), nullptr);
    EXPECT_EQ(LoadABPrefab::LoadABPrefabs("absent"), nullptr);
    EXPECT_EQ(LoadABPrefab::LoadABPrefabs(""), nullptr);
}

TEST_F(ABPrefabTest, NamesThatLeaveTheFolderAreRefused) {
    // Real packages wait where ../car and sub/car lead, so for those names null comes from the
    // name check, not from a missing file.
    Package(dir / "car", "car", "car", "template", R"({"name":"Car"})");  // outside "Android"
    fs::create_directories(dir / "Android" / "sub");
    Package(dir / "Android" / "sub" / "car", "car", "car", "template", R"({"name":"Car"})");
    engine::LogCapture log;
    // Two dots anywhere are enough: x..y has no separator and is still refused. A backslash counts
    // like a slash.
    for (const char* name : {"../car", "..\\car", "sub/car", "sub\\car", "..", "x..y"}) {
        EXPECT_EQ(LoadABPrefab::LoadABPrefabs(name), nullptr) << name;
        EXPECT_EQ(engine::ContentPackage::GetAllLoaded().size(), 0u) << name;
    }
    EXPECT_EQ(log.Count("LoadABPrefabs: refused"), 6u);
}

}  // namespace
