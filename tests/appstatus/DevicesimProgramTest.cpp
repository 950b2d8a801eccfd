// The devicesim program serving the whole sample school, as the demo starts
// it: the service, the content updater's list and files, the panel queries,
// the speech service, the content-delivery files over https with the test CA,
// and motion samples that carry heading, speed, gear and GPS.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/http/HttpClient.h"
#include "engine/websocket/WebSocketClient.h"
#include "protocol/Smartdevice.pb.h"
#include "protocol/TwinkleEnvelope.h"

using engine::HttpClient;
using engine::HttpRequest;

namespace {

// Path of the built simulator. The child's argv[0] points into this string, and the tests skip
// themselves when no file is there.
const std::string kBinary = std::string(GS_BINARY_DIR) + "/devicesim/devicesim";

// The program with its output lines; stopped with SIGTERM.
class Program {
public:
    // Forks with a pipe on the child's standard output, so Line() can read what the program
    // prints; standard error stays the test's own. When the pipe cannot be made, pid_ stays -1 and
    // out_ null, and Line() gives empty text.
    explicit Program(const std::vector<std::string>& args) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        // The child only rewires its descriptors and replaces itself. Should execv fail,
        // _exit(127) ends it without running the exit handlers and stdio flushes inherited from
        // the test process.
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            // execv wants char* but does not change the strings. The pointers borrow from kBinary
            // and args, which live until the new program takes over.
            std::vector<char*> argv{const_cast<char*>(kBinary.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            // execv finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            ::execv(kBinary.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has closed its write end by now. If it kept one open, fgets would never see
        // end of file after the child exits, and Line() would hang.
        out_ = ::fdopen(out[0], "r");
    }
    // Ends and reaps a program that Stop() has not waited for. The pid_ > 0 test matters, since
    // kill(-1) would signal every process the user may signal, and a reaped pid may belong to
    // another process.
    ~Program() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_) std::fclose(out_);
    }
    // Blocks until the program prints a line or closes its output. End of file and a blank line
    // both come back as empty text, and a line over 511 characters arrives in pieces.
    std::string Line() {
        char line[512] = {};
        if (!out_ || !std::fgets(line, sizeof line, out_)) return {};
        std::string s = line;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    // Exit status after SIGTERM (or after the program ended by itself).
    int Stop(bool signal = true) {
        // Pass false for a program expected to end by itself, so the status is its own and no
        // signal races with its exit.
        if (signal) ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Tells the destructor that the pid is already reaped.
        waited_ = true;
        // Death by a signal gives -1, so a 0 after SIGTERM means the program caught the signal and
        // exited normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    bool waited_ = false;
};

// rfind with position 0 tries only the start of the line, which makes it a prefix test. "devicesim
// listening on port 40123" gives "40123"; a line with another start gives empty text, which the
// callers assert against.
std::string After(const std::string& line, const std::string& prefix) {
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
}

}  // namespace

// Each test gets a new fixture object and so its own simulator process, which ends with program_
// if the test has not stopped it.
class SampleSchoolProgram : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kBinary)) GTEST_SKIP() << "devicesim program not built";
        if (!std::filesystem::is_directory(packages_)) GTEST_SKIP() << "sample school packages not built";
        // Port 0 lets the system pick a free port, so parallel runs do not collide; the real
        // number is read back from the output.
        program_ = std::make_unique<Program>(std::vector<std::string>{
            "--port", "0", "--scenario", GS_SOURCE_DIR "/devicesim/scenarios/sample-school.json", "--school",
            GS_SOURCE_DIR "/assets/school/school.json", "--packages", packages_, "--generated-areas"});
        // These three reads must follow the order in which the program prints its lines. Each one
        // blocks, so no request goes out before the ports are announced.
        port_ = After(program_->Line(), "devicesim listening on port ");
        cdnPort_ = After(program_->Line(), "devicesim content delivery listening on port ");
        ca_ = After(program_->Line(), "devicesim test CA ");
        ASSERT_FALSE(port_.empty());
        ASSERT_FALSE(cdnPort_.empty());
        ASSERT_TRUE(std::filesystem::exists(ca_)) << ca_;
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + port_ + path; }
    // A non-void function cannot use ASSERT, so a failed request is only recorded here. With
    // exceptions off, a body that is not JSON parses to a discarded value instead of throwing.
    static nlohmann::json Json(const engine::HttpResult& r) {
        EXPECT_TRUE(r.ok) << r.error;
        return nlohmann::json::parse(r.body, nullptr, false);
    }

    std::string packages_ = GS_BINARY_DIR "/assets/school/packages";
    std::unique_ptr<Program> program_;
    // The ports stay text because they only go into URLs.
    std::string port_, cdnPort_, ca_;
};

TEST_F(SampleSchoolProgram, ServesEveryServiceTheScreenAsksAtStart) {
    // The content updater's list: the car and the voices; the areas are generated.
    const auto list = Json(HttpClient::PerformBlocking(HttpRequest::PostJson(Url("/robot/u3d/findPhoneScreenInit"), "{}")));
    ASSERT_TRUE(list["result"].is_array());
    std::map<int, int> types;
    std::string carUrl;
    for (const auto& e : list["result"]) {
        // operator[] starts a missing type at 0, so this counts the entries per type, and a type
        // that never appears reads as 0 in the checks below.
        ++types[e["resourceType"].get<int>()];
        // The address is used just as the server gave it, so the download below also proves that
        // the list's links can be fetched.
        if (e["resourceName"] == "Car") carUrl = e["resourceUrl"];
    }
    EXPECT_EQ(types[1], 0);
    EXPECT_EQ(types[0], 1);
    EXPECT_GT(types[2], 0);
    auto car = HttpClient::PerformBlocking(HttpRequest::Get(carUrl));
    ASSERT_TRUE(car.ok) << car.error;
    // Comparing with the size of the package on disk catches a cut-off transfer.
    EXPECT_EQ(car.body.size(), std::filesystem::file_size(packages_ + "/Car"));

    // The scenario's own endpoints and the panel queries.
    const auto scenes = Json(HttpClient::PerformBlocking(HttpRequest::Get(Url("/robot/getSchoolScenes?jxId=1"))));
    EXPECT_EQ(scenes["result"]["scenes"].size(), 2u);
    const auto count = Json(HttpClient::PerformBlocking(HttpRequest::Get(Url("/robot/screen-robot-count"))));
    EXPECT_EQ(count["result"]["standbyCount"], 0);
    EXPECT_EQ(count["result"]["trainingCount"], 2);
    const auto student = Json(HttpClient::PerformBlocking(
        HttpRequest::PostForm(Url("/robot/getStudentBaseInfo"), {}).Field("userId", "U101")));
    EXPECT_EQ(student["result"]["name"], "张三");

    // Speech: a reply naming a WAVE file the same server serves.
    const auto speech = Json(HttpClient::PerformBlocking(
        HttpRequest::PostJson(Url("/simulator/speech-synthesize?speechText=%E5%8E%8B%E7%BA%BF"), "{}")));
    // The next line reads the audio address out of the result, so going on without an OK would
    // make no sense.
    ASSERT_EQ(speech["msg"], "OK");
    auto audio = HttpClient::PerformBlocking(HttpRequest::Get(speech["result"]["speechAudio"].get<std::string>()));
    ASSERT_TRUE(audio.ok) << audio.error;
    // WAVE files begin with the four bytes "RIFF".
    EXPECT_EQ(audio.body.substr(0, 4), "RIFF");

    // Content delivery: https, trusted only through the test CA.
    const std::string whitelist =
        "https://127.0.0.1:" + cdnPort_ + "/dist/robot/Android/School/PhoneScreenWhitelist.json";
    // The same address is fetched twice, with the CA file and without it. The second must fail,
    // which shows that the client checks certificates and that the first success came from caFile.
    HttpRequest trusted = HttpRequest::Get(whitelist);
    trusted.caFile = ca_;
    EXPECT_TRUE(Json(HttpClient::PerformBlocking(trusted)).contains("InUse"));
    EXPECT_FALSE(HttpClient::PerformBlocking(HttpRequest::Get(whitelist)).ok);

    EXPECT_EQ(program_->Stop(), 0);
}

TEST_F(SampleSchoolProgram, BothCarsDriveWithHeadingSpeedGearAndGps) {
    // The mutex and the samples are declared before the socket, so they outlive it; its frame
    // handler holds references to both.
    std::mutex mutex;
    std::map<std::string, std::vector<RobotMotionTrailResult>> samples;
    engine::WebSocketClient ws("ws://127.0.0.1:" + port_ + "/ws");
    ws.OnFrame([&](std::uint64_t, std::string bytes) {
        auto envelope = protocol::Unwrap(bytes);
        // Frames of other kinds share this socket and are passed over, as are payloads that do not
        // parse.
        if (!envelope || envelope.Value().kind != SmartDeviceType::RobotMotionTrailResult) return;
        RobotMotionTrailResult s;
        if (!s.ParseFromString(envelope.Value().payload)) return;
        std::lock_guard lock(mutex);
        samples[s.deviceid()].push_back(s);
    });
    ws.Connect();
    // The steady clock keeps the five-second limit free of changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Takes the lock itself, so it must not be called with the mutex held.
    auto enough = [&] {
        std::lock_guard lock(mutex);
        return samples["DEV101"].size() >= 3 && samples["DEV102"].size() >= 3;
    };
    while (!enough() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Checks once more after the loop, so the test fails on a timeout but accepts samples that
    // came in just at the limit.
    ASSERT_TRUE(enough());

    std::map<std::string, std::vector<RobotMotionTrailResult>> got;
    {
        std::lock_guard lock(mutex);
        // Copying under the lock lets the checks run on a fixed set while the handler may still be
        // adding samples.
        got = samples;
    }
    // DEV101 drives its loop at 1 m a sample, 0.2 s apart: 18 km/h in second gear, facing along +x first.
    const auto& one = got["DEV101"];
    // The pose, info and signal fields are JSON texts inside the protobuf message, so each is
    // parsed separately.
    const auto pos0 = nlohmann::json::parse(one[0].pos());
    const auto pos1 = nlohmann::json::parse(one[1].pos());
    EXPECT_NE(pos0, pos1);
    const auto info = nlohmann::json::parse(one[0].info());
    // 1 m in 0.2 s is 5 m/s, and 5 * 3.6 = 18 km/h.
    EXPECT_NEAR(info["CurCarSpeed"].get<double>(), 18.0, 1e-6);
    EXPECT_EQ(info["GearsType"], 2);
    const auto signal = nlohmann::json::parse(one[0].signal());
    // Compared as text, so the number of decimals counts too.
    EXPECT_EQ(signal["s23"], "23.1291");
    EXPECT_EQ(signal["s22"], "113.2644");
    // The car state the strip reads travels in the signal, in the device's own forms.
    EXPECT_EQ(signal["s28"], "18.0");
    EXPECT_EQ(signal["s7"], "1520");
    // A JSON string never equals a JSON number, so these checks also fix the types: s7 is text
    // while s9 is a number.
    EXPECT_EQ(signal["s9"], 32768);
    EXPECT_EQ(signal["s31"], "1_0");
    EXPECT_EQ(signal["mode"], "1");
    for (const char* key : {"s5", "s4", "s13", "s14", "s57"}) EXPECT_TRUE(signal[key].is_number_integer()) << key;
    for (const auto& s : one) {
        const auto rot = nlohmann::json::parse(s.rot());
        double norm = 0;
        // Sums the squares of the four parts; a rotation quaternion must have length 1.
        for (const char* k : {"x", "y", "z", "w"}) norm += rot[k].get<double>() * rot[k].get<double>();
        norm = std::sqrt(norm);
        EXPECT_NEAR(norm, 1.0, 1e-9) << s.rot();
    }
    // Each sample faces the next point of its loop (a turn about y only).
    for (std::size_t i = 0; i + 1 < one.size(); ++i) {
        // The last sample has no next point, so the loop stops one short. Writing i + 1 < size
        // also avoids the unsigned wrap that size - 1 has on an empty list.
        const auto a = nlohmann::json::parse(one[i].pos());
        const auto b = nlohmann::json::parse(one[i + 1].pos());
        // The angle is measured from +z towards +x, hence x comes first. A step of 1 m along +x
        // has dx = 1 and dz = 0, so yaw is 90 degrees, and y and w are both sin 45 = cos 45 =
        // 0.7071.
        const double yaw = std::atan2(b["x"].get<double>() - a["x"].get<double>(),
                                      b["z"].get<double>() - a["z"].get<double>());
        const auto rot = nlohmann::json::parse(one[i].rot());
        EXPECT_NEAR(rot["y"].get<double>(), std::sin(yaw / 2), 1e-9) << one[i].rot();
        EXPECT_NEAR(rot["w"].get<double>(), std::cos(yaw / 2), 1e-9) << one[i].rot();
        // With y and w matching the sine and cosine and the length being 1, z must be close to 0
        // as well.
        EXPECT_EQ(rot["x"].get<double>(), 0);
    }
    // No sample sits at the origin (the screen ignores those).
    for (const auto& [device, list] : got)
        for (const auto& s : list) EXPECT_NE(s.pos(), R"({"x":0.0,"y":0.0,"z":0.0})") << device;
}

// Runs the program once for each argument set: a school without its companion options, a port
// above 65535, and an option without its value.
TEST(DevicesimProgramArguments, RefusesIncompleteSchoolOptionsWithItsUsage) {
    if (!std::filesystem::exists(kBinary)) GTEST_SKIP() << "devicesim program not built";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--school", "x.json"}, std::vector<std::string>{"--content-tls-port", "70000"},
          std::vector<std::string>{"--packages"}}) {
        Program p(args);
        EXPECT_EQ(p.Line(), "");   // nothing on standard output
        // Exit 2 also shows that the program really started, since a failed exec would give 127.
        EXPECT_EQ(p.Stop(false), 2) << args[0];
    }
}

TEST(DevicesimProgramArguments, RefusesABadCarCountOrCarsWithoutAScenario) {
    if (!std::filesystem::exists(kBinary)) GTEST_SKIP() << "devicesim program not built";
    // The first set names a scenario, so its count "many" is the thing at fault; the last has a
    // good count but no scenario.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--cars", "many", "--scenario", "x.json"}, std::vector<std::string>{"--cars", "-1"},
          std::vector<std::string>{"--cars", "5"}}) {
        Program p(args);
        EXPECT_EQ(p.Line(), "");
        // The first argument is the same in all sets, so the second one identifies the failing
        // case.
        EXPECT_EQ(p.Stop(false), 2) << args[1];
    }
}

// --cars N: N more roster cars, each on its own loop, at 10 Hz with the
// device time stamped 100 ms apart, the scripted cars going on beside them.
TEST(DevicesimGeneratedCars, EveryGeneratedCarDrivesAtTenHertz) {
    if (!std::filesystem::exists(kBinary)) GTEST_SKIP() << "devicesim program not built";
    constexpr int kCars = 30;
    // Declared before the socket, so the program is still running when the client is destroyed. No
    // school is given, and only the port line is read.
    Program program({"--port", "0", "--scenario", GS_SOURCE_DIR "/devicesim/scenarios/sample-school.json", "--cars",
                     std::to_string(kCars)});
    const std::string port = After(program.Line(), "devicesim listening on port ");
    ASSERT_FALSE(port.empty());

    std::mutex mutex;
    std::map<std::string, std::vector<RobotMotionTrailResult>> samples;
    engine::WebSocketClient ws("ws://127.0.0.1:" + port + "/ws");
    ws.OnFrame([&](std::uint64_t, std::string bytes) {
        auto envelope = protocol::Unwrap(bytes);
        if (!envelope || envelope.Value().kind != SmartDeviceType::RobotMotionTrailResult) return;
        RobotMotionTrailResult s;
        if (!s.ParseFromString(envelope.Value().payload)) return;
        std::lock_guard lock(mutex);
        samples[s.deviceid()].push_back(s);
    });
    ws.Connect();
    auto enough = [&] {
        std::lock_guard lock(mutex);
        // Thirty generated cars and the scripted DEV101 and DEV102 make 32 devices. Walking the
        // map, instead of indexing it, adds no empty entries that would spoil this count.
        if (samples.size() < kCars + 2) return false;
        for (const auto& [device, list] : samples)
            if (list.size() < 12) return false;
        return true;
    };
    // Twelve samples at 100 ms take little over a second; the rest of the limit is slack for a
    // slow machine.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!enough() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(enough());

    // Held for the remaining checks, so the lists cannot grow under the loops. It is released
    // before the socket is destroyed, so a handler waiting for it can finish.
    std::lock_guard lock(mutex);
    // The first and last generated ids stand for the range, next to both scripted cars.
    for (const char* id : {"GEN00001", "GEN00030", "DEV101", "DEV102"}) {
        const auto& list = samples[id];
        ASSERT_GE(list.size(), 12u) << id;
        // The difference is taken from the device's stamps, not from arrival times, so network
        // delay does not matter. One lost sample would show as 200, and a swapped pair as a
        // negative number.
        for (std::size_t i = 1; i < list.size(); ++i) EXPECT_EQ(list[i].timestamp() - list[i - 1].timestamp(), 100) << id;
        EXPECT_NE(list[0].pos(), list[1].pos()) << id;
        EXPECT_GT(nlohmann::json::parse(list[0].info())["CurCarSpeed"].get<double>(), 0) << id;
    }
    // count() looks without inserting, unlike operator[]. An id one past the last shows that no
    // extra car was made.
    EXPECT_EQ(samples.count("GEN00031"), 0u);
}
