/*
 * Feeds content packages to ContentPackage from three sources: PackageBuilder in memory, the
 * gspack program run as a separate process, and Craft, which lays out a file byte by byte so that
 * its manifest can lie. The tests then check lookup by name, typed loading, refusal of damaged
 * files and what unloading does. Loaded packages are registered for the whole process and a name
 * can be loaded once at a time, so the fixtures unload everything in TearDown; otherwise one
 * test's package could block the next. Failures are judged by a fragment of the error text, which
 * makes those words part of the contract.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/packages/ContentPackage.h"
#include "engine/packages/PackageBuilder.h"
#include "engine/packages/PackageFormat.h"

namespace fs = std::filesystem;
using engine::ContentPackage;
using engine::PackageBuilder;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes Of(std::string_view s) { return Bytes(s.begin(), s.end()); }

void WriteFile(const fs::path& p, const Bytes& bytes) {
    fs::create_directories(p.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before gspack is started on it.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes TinyWav() {
    // A bare 44-byte header without samples. The size field is 0x24 = 36, the 44 bytes less the
    // first 8. The literal contains zero bytes, hence the explicit count of 16.
    Bytes b(44, 0);
    std::memcpy(b.data(), "RIFF\x24\0\0\0WAVEfmt ", 16);
    return b;
}

// Runs a command and gives its exit status; stdout and stderr land in `output`.
int RunCommand(const std::string& command, std::string* output = nullptr) {
    // Tests may run in parallel processes: one output file per process.
    const std::string log =
        (fs::temp_directory_path() / ("gspack_test_output_" + std::to_string(getpid()) + ".txt")).string();
    int status = std::system((command + " >" + log + " 2>&1").c_str());
    // Read before the log is removed below; without a string to fill, the output is just dropped.
    if (output) {
        std::ifstream in(log);
        output->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // With an error code the removal does not throw, so a leftover log cannot fail a test.
    std::error_code ec;
    fs::remove(log, ec);
    // system() returns a wait status, not the exit code. An abnormal end gives -1, which no test
    // here expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// GS_BINARY_DIR has to come from the build as a string literal.
const std::string kGspack = std::string(GS_BINARY_DIR) + "/engine/gspack";

// Gives each test a scratch folder of its own and an empty package registry afterwards.
class PackageTest : public testing::Test {
protected:
    void SetUp() override {
        // Fatal in SetUp, so the test body is skipped and this one message replaces a string of
        // failed commands.
        ASSERT_TRUE(fs::exists(kGspack)) << "build the gspack target first: " << kGspack;
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(getpid());
        // Parameterised tests carry slashes in their names, as in Both/UnloadTest, which would
        // otherwise become nested folders.
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = fs::temp_directory_path() / ("gspack_" + name);
        // Process ids are reused, so a folder from an interrupted run may still be here.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        ContentPackage::UnloadAllPackages(false);
        fs::remove_all(dir_);
    }

    // One package with an asset of each kind, built in memory.
    static Bytes Sample(const std::string& name = "sample") {
        // Added out of name order on purpose of no one asset: lookups of the first asset must
        // still find Area1.scene.json.
        PackageBuilder b(name);
        std::string error;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns Bytes.
        EXPECT_TRUE(b.AddText("readme.txt", "hello", error)) << error;
        EXPECT_TRUE(b.AddText("common/Car.prefab.json", R"({"name":"Car"})", error, "template")) << error;
        EXPECT_TRUE(b.AddText("Area1.scene.json", R"({"objects":[]})", error, "scene")) << error;
        EXPECT_TRUE(b.AddBytes("blob.bytes", "bytes", Bytes{0, 1, 2, 255}, error)) << error;
        Bytes out;
        EXPECT_TRUE(b.Build(out, error)) << error;
        return out;
    }

    // Set in SetUp and deleted with its contents in TearDown.
    fs::path dir_;
};

TEST_F(PackageTest, PackerOutputListsAndLoadsItsAssets) {
    const fs::path src = dir_ / "src";
    // Types come from two places: a plain .json is classed by its "type" field, while
    // .prefab.json, .mesh.json and .mat.json are classed by name. The unfamiliar "other" in
    // settings.json falls back to plain json.
    WriteFile(src / "Area1.json", Of(R"({"type":"scene","objects":[]})"));
    WriteFile(src / "common/Car.prefab.json", Of(R"({"name":"Car"})"));
    WriteFile(src / "road.mesh.json", Of(R"({"vertices":[]})"));
    WriteFile(src / "road.mat.json", Of(R"({"shader":"Standard"})"));
    WriteFile(src / "settings.json", Of(R"({"type":"other","a":1})"));
    WriteFile(src / "notes.txt", Of("line one\n"));
    WriteFile(src / "voice/hello.wav", TinyWav());
    // Must be passed over along with its folder: the expected listing lacks it and the packer
    // still exits with 0.
    WriteFile(src / ".hidden/skip.exe", Of("MZ"));
    // The package takes its name from this file name without the extension, school_a.
    const fs::path pkg = dir_ / "school_a.pkg";

    std::string output;
    ASSERT_EQ(RunCommand(kGspack + " --out " + pkg.string() + " " + src.string(), &output), 0) << output;

    std::string error;
    auto p = ContentPackage::LoadFromFile(pkg.string(), &error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->name(), "school_a");
    EXPECT_EQ(p->GetAllAssetNames(),
              (std::vector<std::string>{"Area1.json", "common/Car.prefab.json", "notes.txt", "road.mat.json",
                                        "road.mesh.json", "settings.json", "voice/hello.wav"}));
    struct Expect { const char* name; const char* type; };
    for (auto [name, type] : {Expect{"Area1.json", "scene"}, Expect{"common/Car.prefab.json", "template"},
                              Expect{"road.mesh.json", "mesh"}, Expect{"road.mat.json", "material"},
                              Expect{"settings.json", "json"}, Expect{"notes.txt", "text"},
                              Expect{"voice/hello.wav", "audio"}}) {
        auto info = p->Find(name);
        ASSERT_TRUE(info) << name;
        EXPECT_EQ(info->type, type) << name;
    }
    EXPECT_EQ(p->LoadText("notes.txt", &error), "line one\n");
    EXPECT_EQ(p->LoadBytes("voice/hello.wav"), TinyWav());
    EXPECT_EQ((*p->LoadJson("settings"))["a"], 1);
    EXPECT_EQ(p->GetAllScenePaths(), std::vector<std::string>{"Area1.json"});
    // The scene is found across loaded packages without its extension or exact case, and the very
    // same object comes back.
    EXPECT_EQ(ContentPackage::FindPackageWithScene("area1"), p);

    ASSERT_EQ(RunCommand(kGspack + " --list " + pkg.string(), &output), 0) << output;
    EXPECT_NE(output.find("common/Car.prefab.json"), std::string::npos) << output;
}

TEST_F(PackageTest, NamesResolveCaseInsensitivelyWithOrWithoutExtensions) {
    std::string error;
    auto p = ContentPackage::LoadFromMemory(Sample(), &error);
    ASSERT_TRUE(p) << error;
    // The queries drop the folder, one extension or both, and change case; each must lead to the
    // one stored name.
    for (const char* query : {"common/Car.prefab.json", "COMMON/car.prefab.json", "common/car.prefab", "common/car",
                              "car.prefab", "Car"}) {
        auto info = p->Find(query);
        ASSERT_TRUE(info) << query;
        EXPECT_EQ(info->name, "common/Car.prefab.json") << query;
    }
    // A folder is not an asset, and "ar" shows that part of a name is not enough.
    EXPECT_FALSE(p->Find("common"));
    EXPECT_FALSE(p->Find("ar"));
    EXPECT_FALSE(p->LoadText("missing", &error));
    EXPECT_NE(error.find("no asset 'missing'"), std::string::npos) << error;
    // The first in name order: "Area1.scene.json".
    EXPECT_EQ(p->First()->name, "Area1.scene.json");
    EXPECT_EQ(*p->LoadFirstAsset<std::string>(), R"({"objects":[]})");
}

TEST_F(PackageTest, TypedLoadsShareOneObjectAndRefuseOtherTypes) {
    std::string error;
    auto p = ContentPackage::LoadFromMemory(Sample(), &error);
    ASSERT_TRUE(p) << error;
    auto a = p->LoadAsset<nlohmann::json>("car");
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)["name"], "Car");
    // Compares pointers: a different spelling of the name must give the object already decoded,
    // not a second copy.
    EXPECT_EQ(p->LoadAsset<nlohmann::json>("Car.prefab"), a);
    EXPECT_EQ(*p->LoadAsset<Bytes>("blob"), (Bytes{0, 1, 2, 255}));
    EXPECT_FALSE(p->LoadAsset<nlohmann::json>("blob", &error));
    EXPECT_NE(error.find("cannot be loaded as"), std::string::npos) << error;
    // The template holds valid JSON, but the recorded type decides, not whether the text would
    // parse.
    EXPECT_FALSE(p->LoadSceneDescription("car", &error));
    EXPECT_NE(error.find("not a scene"), std::string::npos) << error;
    EXPECT_TRUE(p->LoadSceneDescription("area1"));
}

// Every single byte of a package is covered by a check.
TEST_F(PackageTest, AnyFlippedByteIsRefused) {
    const Bytes good = Sample();
    engine::PackageIndex index;
    std::string error;
    ASSERT_TRUE(engine::PackageFormat::Parse(good, index, error)) << error;
    // Reduces to the last entry's offset plus its length: the end of the data, where the manifest
    // starts.
    const std::uint64_t manifestAt = good.size() - (good.size() - index.entries.back().offset - index.entries.back().length);
    for (std::size_t i = 0; i < good.size(); ++i) {
        Bytes bad = good;
        // Flipping this bit switches the case of an ASCII letter, so damaged text can still look
        // sound: "hello" becomes "Hello". A digest notices where a parser might not.
        bad[i] ^= 0x20;
        EXPECT_FALSE(ContentPackage::LoadFromMemory(bad, &error)) << "byte " << i;
        // The position decides which check must speak up: the manifest digest or an asset's own.
        // For header bytes a refusal is enough, whatever the message.
        if (i >= manifestAt) {
            EXPECT_NE(error.find("corrupt manifest"), std::string::npos) << i << ": " << error;
        } else if (i >= engine::PackageFormat::kHeaderSize) {
            EXPECT_NE(error.find("corrupt data"), std::string::npos) << i << ": " << error;
        }
    }
    // Also shows that the refused attempts left nothing registered, since the same name would then
    // count as already loaded.
    EXPECT_TRUE(ContentPackage::LoadFromMemory(good, &error)) << error;
}

TEST_F(PackageTest, TruncatedOrExtendedPackagesAreRefused) {
    const Bytes good = Sample();
    std::string error;
    // Tries each shorter length, from the empty file to one byte short.
    for (std::size_t n = 0; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + n);
        EXPECT_FALSE(ContentPackage::LoadFromMemory(cut, &error)) << n;
        EXPECT_NE(error.find("truncated"), std::string::npos) << n << ": " << error;
    }
    Bytes longer = good;
    // One extra byte is refused too, so the length has to match exactly in both directions.
    longer.push_back(0);
    EXPECT_FALSE(ContentPackage::LoadFromMemory(longer, &error));
    EXPECT_FALSE(ContentPackage::LoadFromFile((dir_ / "none.pkg").string(), &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// A manifest with a valid digest can still lie; each lie is caught.
struct ManifestCase {
    // Doubles as the test's name once the generator at the end of the table has replaced the
    // unsuitable characters.
    const char* what;
    const char* assets;  // JSON array; the data area holds "abcdef" (6 bytes at 56)
    // Fragment of the error, so a refusal for some other reason does not pass.
    const char* expected;
};

class CraftedManifest : public testing::TestWithParam<ManifestCase> {
protected:
    // Needed for the well-formed craft, and for a lie that is wrongly accepted, which would stay
    // registered as "crafted".
    void TearDown() override { ContentPackage::UnloadAllPackages(false); }
};

// Builds a whole file: a 56-byte header, 6 bytes of data, then the manifest up to the end. The
// manifest's position, its length and the file length are computed from the parts and its digest
// is correct, so a refusal has to come from what the asset list says.
Bytes Craft(const std::string& assets) {
    const std::string data = "abcdef";
    const std::string md5abc = engine::PackageFormat::Md5Hex(Of("abc"));
    const std::string md5def = engine::PackageFormat::Md5Hex(Of("def"));
    std::string list = assets;
    // Puts real digests in place of the four-character markers. The loop ends because hex digits
    // never contain a dollar sign.
    for (auto [key, value] : {std::pair{"$ABC", md5abc}, std::pair{"$DEF", md5def}})
        for (std::size_t at; (at = list.find(key)) != std::string::npos;) list.replace(at, 4, value);
    const std::string manifest = R"({"format":1,"name":"crafted","assets":)" + list + "}";
    Bytes file(56);
    std::memcpy(file.data(), engine::PackageFormat::kMagic.data(), 8);
    file[8] = 1;
    // Writes the lowest byte first: the manifest offset 56 + 6 = 62 becomes 0x3E followed by seven
    // zeros.
    auto put64 = [&](std::size_t at, std::uint64_t v) {
        for (int i = 0; i < 8; ++i) file[at + i] = std::uint8_t(v >> (8 * i));
    };
    put64(16, 56 + data.size());
    put64(24, manifest.size());
    put64(32, 56 + data.size() + manifest.size());
    file.insert(file.end(), data.begin(), data.end());
    file.insert(file.end(), manifest.begin(), manifest.end());
    const std::string digest = engine::PackageFormat::Md5Hex(Of(manifest));
    // The header stores the digest as 16 raw bytes, so each pair of hex digits is turned into one.
    for (int i = 0; i < 16; ++i) file[40 + i] = std::uint8_t(std::stoi(digest.substr(2 * i, 2), nullptr, 16));
    return file;
}

TEST_P(CraftedManifest, IsRefused) {
    std::string error;
    EXPECT_FALSE(ContentPackage::LoadFromMemory(Craft(GetParam().assets), &error));
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

// The honest layout is "a" at 56 and "b" at 59, three bytes each, and each row bends one thing. In
// the wrap-around row, 56 plus the largest 64-bit length overflows to 55, which a plain sum check
// would take as inside the file. The overlap row starts "b" at 58, one byte before "a" ends. The
// slack row leaves 3 of the 6 bytes unclaimed.
INSTANTIATE_TEST_SUITE_P(
    Lies, CraftedManifest,
    testing::Values(
        ManifestCase{"beyond the file",
                     R"([{"name":"a","type":"text","offset":56,"length":3,"md5":"$ABC"},{"name":"b","type":"text","offset":59,"length":99999,"md5":"$DEF"}])",
                     "outside"},
        ManifestCase{"length wraps around",
                     R"([{"name":"a","type":"text","offset":56,"length":18446744073709551615,"md5":"$ABC"}])",
                     "outside"},
        ManifestCase{"overlapping",
                     R"([{"name":"a","type":"text","offset":56,"length":3,"md5":"$ABC"},{"name":"b","type":"text","offset":58,"length":3,"md5":"$DEF"}])",
                     "outside"},
        ManifestCase{"slack left over", R"([{"name":"a","type":"text","offset":56,"length":3,"md5":"$ABC"}])",
                     "unaccounted"},
        ManifestCase{"unknown type (code)",
                     R"([{"name":"a","type":"script","offset":56,"length":3,"md5":"$ABC"},{"name":"b","type":"text","offset":59,"length":3,"md5":"$DEF"}])",
                     "unknown type"},
        ManifestCase{"path escape",
                     R"([{"name":"../a","type":"text","offset":56,"length":3,"md5":"$ABC"},{"name":"b","type":"text","offset":59,"length":3,"md5":"$DEF"}])",
                     "'..'"},
        ManifestCase{"duplicate names",
                     R"([{"name":"a","type":"text","offset":56,"length":3,"md5":"$ABC"},{"name":"A","type":"text","offset":59,"length":3,"md5":"$DEF"}])",
                     "duplicate"},
        ManifestCase{"out of order",
                     R"([{"name":"b","type":"text","offset":56,"length":3,"md5":"$ABC"},{"name":"a","type":"text","offset":59,"length":3,"md5":"$DEF"}])",
                     "order"},
        ManifestCase{"negative offset",
                     R"([{"name":"a","type":"text","offset":-1,"length":3,"md5":"$ABC"}])", "mistyped"},
        ManifestCase{"wrong digest",
                     R"([{"name":"a","type":"text","offset":56,"length":3,"md5":"$DEF"},{"name":"b","type":"text","offset":59,"length":3,"md5":"$DEF"}])",
                     "corrupt data"}),
    [](const auto& info) {
        std::string n = info.param.what;
        // GoogleTest accepts just letters, digits and underscores here: "unknown type (code)"
        // becomes unknown_type__code_. The cast matters because isalnum is undefined for negative
        // values.
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// The counterpart to the table: an honest list loads, so the refusals there are not caused by
// Craft itself. TEST_F works on this fixture as long as the body does not call GetParam.
TEST_F(CraftedManifest, WellFormedCraftLoads) {
    std::string error;
    auto p = ContentPackage::LoadFromMemory(
        Craft(R"([{"name":"a","type":"text","offset":56,"length":3,"md5":"$ABC"},{"name":"b","type":"text","offset":59,"length":3,"md5":"$DEF"}])"),
        &error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->LoadText("b"), "def");
}

TEST_F(PackageTest, SamePackageIsNotLoadedTwiceUntilUnloaded) {
    std::string error;
    auto first = ContentPackage::LoadFromMemory(Sample("School"), &error);
    ASSERT_TRUE(first) << error;
    // Differs from the first in case alone, so names are compared without regard to it.
    EXPECT_FALSE(ContentPackage::LoadFromMemory(Sample("school"), &error));
    EXPECT_NE(error.find("already loaded"), std::string::npos) << error;
    auto other = ContentPackage::LoadFromMemory(Sample("other"), &error);
    ASSERT_TRUE(other) << error;
    EXPECT_EQ(ContentPackage::GetAllLoaded(), (std::vector<std::shared_ptr<ContentPackage>>{first, other}));

    // The test still holds the pointer, so the object outlives its unloading and must answer as an
    // empty package with a clear error.
    first->Unload(false);
    EXPECT_FALSE(first->isLoaded());
    EXPECT_EQ(ContentPackage::GetAllLoaded(), std::vector<std::shared_ptr<ContentPackage>>{other});
    EXPECT_TRUE(first->GetAllAssetNames().empty());
    EXPECT_FALSE(first->LoadText("readme", &error));
    EXPECT_NE(error.find("unloaded"), std::string::npos) << error;
    // Unloading has freed the name, although the old object still exists.
    EXPECT_TRUE(ContentPackage::LoadFromMemory(Sample("school"), &error)) << error;
}

// Records destruction in a flag set by the registered callback, not by a destructor. The test can
// then keep its pointer and look at the object after the package is gone.
struct Thing {
    std::string text;
    bool destroyed = false;
};

class UnloadTest : public PackageTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        PackageTest::SetUp();
        // Ties the asset type "template" to Thing with a decoder and a destroy callback. The
        // registration is not part of the fixture object, so TearDown has to take it out again.
        engine::AssetDecoders::Register<Thing>(
            "template",
            [](const engine::AssetData& a, std::string&) {
                // Copies the asset's name into a string of its own, which lets the test see which
                // asset was decoded.
                return std::make_shared<Thing>(Thing{std::string(a.name), false});
            },
            [](Thing& t) { t.destroyed = true; });
    }
    void TearDown() override {
        engine::AssetDecoders::Unregister("template", typeid(Thing));
        PackageTest::TearDown();
    }
};

TEST_P(UnloadTest, WithOrWithoutTheObjectsMadeFromIt) {
    const bool all = GetParam();
    std::string error;
    auto p = ContentPackage::LoadFromMemory(Sample(), &error);
    ASSERT_TRUE(p) << error;
    auto thing = p->LoadAsset<Thing>("car", &error);
    ASSERT_TRUE(thing) << error;
    EXPECT_EQ(thing->text, "common/Car.prefab.json");
    EXPECT_FALSE(p->LoadAsset<Thing>("readme", &error)) << "no decoder for text";

    auto instance = std::make_shared<Thing>();
    bool instanceDestroyed = false;
    // Something the package did not decode itself can be tied to it, with a callback for its end.
    p->TrackObject(instance, [&] { instanceDestroyed = true; });
    EXPECT_EQ(p->trackedObjectCount(), 1u);
    int calls = 0;
    // Starts as the opposite of the expected value, so the later check fails unless the listener
    // really set it.
    bool seen = !all;
    p->AddUnloadListener([&](ContentPackage& pkg, bool flag) {
        ++calls;
        seen = flag;
        EXPECT_EQ(&pkg, p.get());
    });

    p->Unload(all);
    p->Unload(all);  // again: nothing more happens
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, all);
    // The flag decides the fate of both the decoded and the tracked object; with false they
    // survive the package.
    EXPECT_EQ(thing->destroyed, all);
    EXPECT_EQ(instanceDestroyed, all);
    EXPECT_TRUE(ContentPackage::GetAllLoaded().empty());
}

INSTANTIATE_TEST_SUITE_P(Both, UnloadTest, testing::Bool());

TEST_F(UnloadTest, UnloadAssetDestroysJustThatOne) {
    std::string error;
    auto p = ContentPackage::LoadFromMemory(Sample(), &error);
    ASSERT_TRUE(p) << error;
    auto thing = p->LoadAsset<Thing>("car");
    ASSERT_TRUE(thing);
    EXPECT_TRUE(p->UnloadAsset(thing.get()));
    EXPECT_TRUE(thing->destroyed);
    // The package no longer knows the object, so a second attempt reports false.
    EXPECT_FALSE(p->UnloadAsset(thing.get()));
    auto again = p->LoadAsset<Thing>("car");
    // The test still holds the old object, so its address cannot be reused and different pointers
    // prove a new one.
    EXPECT_NE(again, thing) << "decoded afresh";
}

// gspack's command line: a clear message and exit code for every mistake.
struct CliCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files;  // name, content
    const char* args;                                         // $SRC, $OUT replaced
    // 0 for success, 1 when the input is at fault, 2 when the command line is.
    int exitCode;
    const char* message;
};

class GspackCli : public PackageTest, public testing::WithParamInterface<CliCase> {};

TEST_P(GspackCli, ReportsTheProblem) {
    const auto& c = GetParam();
    const fs::path src = dir_ / "src";
    fs::create_directories(src);
    for (auto [name, content] : c.files) WriteFile(src / name, Of(content));
    std::string args = c.args;
    // The real paths are known at run time alone, so the table uses markers for them.
    for (auto [key, value] : {std::pair{std::string("$SRC"), src.string()},
                              std::pair{std::string("$OUT"), (dir_ / "out.pkg").string()}})
        for (std::size_t at; (at = args.find(key)) != std::string::npos;) args.replace(at, key.size(), value);
    std::string output;
    EXPECT_EQ(RunCommand(kGspack + " " + args, &output), c.exitCode) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    // A failed run must not leave a partial package that a later step could pick up.
    if (c.exitCode != 0) {
        EXPECT_FALSE(fs::exists(dir_ / "out.pkg"));
    }
}

// The ELF literal is split because E is a hex digit and would be read as part of the \x7f escape.
// The row with a.txt and A.txt needs a file system that tells case apart; elsewhere the second
// file would replace the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, GspackCli,
    testing::Values(
        CliCase{"ok", {{"a.txt", "x"}}, "--out $OUT $SRC", 0, "packed 1 assets"},
        CliCase{"no arguments", {}, "", 2, "missing --out"},
        CliCase{"no folder", {}, "--out $OUT", 2, "exactly one folder"},
        CliCase{"unknown option", {}, "--fast --out $OUT $SRC", 2, "unknown option --fast"},
        CliCase{"folder missing", {}, "--out $OUT $SRC/nope", 1, "is not a folder"},
        CliCase{"empty folder", {}, "--out $OUT $SRC", 1, "holds no files"},
        CliCase{"code refused", {{"a.txt", "x"}, {"run.so", "\x7f" "ELF"}}, "--out $OUT $SRC", 1,
                "unsupported file type '.so'"},
        CliCase{"bad json", {{"a.json", "{nope"}}, "--out $OUT $SRC", 1, "a.json: not valid JSON"},
        CliCase{"fake png", {{"t.png", "hello"}}, "--out $OUT $SRC", 1, "not a PNG image"},
        CliCase{"fake glb", {{"car.glb", "glTF, but only the magic of one"}}, "--out $OUT $SRC", 1,
                "car.glb: glb: header: glTF version"},
        CliCase{"same name twice", {{"a.txt", "x"}, {"A.txt", "y"}}, "--out $OUT $SRC", 1, "duplicate asset name"},
        CliCase{"list a folder", {}, "--list $SRC", 1, "not a regular file"},
        CliCase{"list a non-package", {{"x.pkg", "just text, not a package at all, long enough for a header"}},
                "--list $SRC/x.pkg", 1, "not a content package (bad magic)"}),
    [](const auto& info) {
        // This label also ends up in the scratch folder's name and so in the unquoted shell
        // command, where a space would split the path.
        std::string n = info.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST_F(PackageTest, OutputInsideThePackedFolderIsLeftOut) {
    const fs::path src = dir_ / "src";
    WriteFile(src / "a.txt", Of("x"));
    std::string output;
    ASSERT_EQ(RunCommand(kGspack + " --out " + (src / "self.pkg").string() + " " + src.string(), &output), 0) << output;
    // The second run is the real test: now the package from the first lies in the folder being
    // read, and it must be neither packed nor refused.
    ASSERT_EQ(RunCommand(kGspack + " --out " + (src / "self.pkg").string() + " " + src.string(), &output), 0) << output;
    std::string error;
    auto p = ContentPackage::LoadFromFile((src / "self.pkg").string(), &error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->GetAllAssetNames(), std::vector<std::string>{"a.txt"});
}

}  // namespace
