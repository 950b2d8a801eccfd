#pragma once
// The device service's record endpoints on a simulator server:
//   POST "/robot/getTrainingParameters"  body ["<userId>", ...]
//        -> {"code":0,"msg":"OK","result":[practice records of those users, in body order]}
//   POST "/robot/getMinParameters"       body {"userId","deviceId"}
//        -> {"code":0,"msg":"OK","result":[error records of that user]}
//   POST "/robot/errorCorrection/getAllErrorCorrectionImages"  body {"userId","courseKeyType"}
//        -> {"code":0,"msg":"OK","result":[screenshots of that user and course]}
// Screenshots added with AddScreenshot are PNG images the same server serves
// under "/records/shot/<n>.png". Handlers run on the server's I/O thread;
// every method is thread-safe.
//
// Config (JSON, all optional):
//   "practice":    {"<userId>": [TrainingParameters, ...]}
//   "errors":      {"<userId>": [MinTraining, ...]}
//   "screenshots": {"<userId>": {"<courseKeyType>": [AllErrorCorrectionImages, ...]}}
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace devicesim {

class Server;

class RecordService {
public:
    static constexpr const char* kPracticePath = "/robot/getTrainingParameters";
    static constexpr const char* kErrorPath = "/robot/getMinParameters";
    static constexpr const char* kScreenshotPath = "/robot/errorCorrection/getAllErrorCorrectionImages";
    static constexpr const char* kImagePrefix = "/records/shot/";

    // Registers the three endpoints on `server`, which must outlive this
    // object's use (the handlers keep their own state).
    explicit RecordService(Server& server, nlohmann::json config = nlohmann::json::object());

    void SetPractice(const std::string& userId, nlohmann::json records);
    void SetErrors(const std::string& userId, nlohmann::json records);
    // A screenshot record as given (its imageUrl included).
    void AddScreenshotRecord(const std::string& userId, const std::string& courseKeyType, nlohmann::json record);
    // A width x height PNG served by this server; the record's imageUrl names
    // it. Gives that URL.
    std::string AddScreenshot(const std::string& userId, const std::string& courseKeyType,
                              std::int64_t imageTimestamp, int width = 4, int height = 3);
    // The exact reply text of a path from now on; none: back to the normal reply.
    void SetRawReply(const std::string& path, std::optional<std::string> body);
    // Every reply of `path` comes this much later.
    void SetDelay(const std::string& path, std::chrono::milliseconds delay);

    // Requests of a path, and the image fetches.
    std::size_t Requests(const std::string& path) const;
    std::size_t ImageFetches() const;

    // The records endpoints' replies as they are built (for the program's logs).
    static nlohmann::json Envelope(nlohmann::json result);

    struct State;

private:
    Server& server_;
    std::shared_ptr<State> state_;
};

}  // namespace devicesim
