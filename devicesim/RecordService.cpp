/*
 * Simulates the record endpoints: three POST paths for practice records, errors and screenshots,
 * plus a GET path for each generated image. The POST handlers share one prelude that counts the
 * request, applies a delay and may put a raw text in place of the normal reply; otherwise they
 * look up the ids from the body and wrap the records in an envelope. AddScreenshot ties the two
 * sides together by registering an image and then adding a record with its URL. Handlers and
 * setters share one State under its mutex.
 */
#include "devicesim/RecordService.h"

#include <mutex>
#include <vector>

#include "devicesim/Server.h"
#include "engine/math/Color.h"
#include "engine/render/Texture2D.h"

namespace devicesim {

// Captured by the handlers through shared_ptr, so they do not depend on the RecordService object
// staying alive. The three JSON members are objects keyed by user id.
struct RecordService::State {
    mutable std::mutex mutex;
    std::string base;
    nlohmann::json practice = nlohmann::json::object();
    nlohmann::json errors = nlohmann::json::object();
    nlohmann::json screenshots = nlohmann::json::object();
    std::map<std::string, std::string> raw;
    std::map<std::string, std::chrono::milliseconds> delay;
    std::map<std::string, std::size_t> requests;
    std::size_t images = 0;
    std::size_t imageFetches = 0;
};

namespace {

// Makes ids comparable with the JSON keys, which are text: the number 1001 and the string "1001"
// both give "1001". Null gives empty text.
std::string Text(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    return v.dump();
}

// Draws a pattern that alternates with each pixel; the seed shifts it by its parity. At (0, 0)
// seed 1 gives red and green 1, seed 2 gives 0 for both, so two images of one size whose seeds are
// both odd look the same.
std::string Png(int width, int height, int seed) {
    engine::Texture2D texture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texture.SetPixel(x, y, engine::Color((x + seed) % 2, (y + seed) % 2, 0.5f, 1.0f));
    const std::vector<std::uint8_t> bytes = texture.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

nlohmann::json RecordService::Envelope(nlohmann::json result) {
    return {{"code", 0}, {"msg", "OK"}, {"result", std::move(result)}};
}

RecordService::RecordService(Server& server, nlohmann::json config)
    : server_(server), state_(std::make_shared<State>()) {
    // Read once here and later put in front of the image paths.
    state_->base = server.HttpUrl();
    if (config.contains("practice")) state_->practice = config["practice"];
    if (config.contains("errors")) state_->errors = config["errors"];
    if (config.contains("screenshots")) state_->screenshots = config["screenshots"];
    std::shared_ptr<State> state = state_;

    // Counts the request and answers with the raw text, when one is set.
    auto prelude = [state](const std::string& path, HttpReply& reply) {
        // Runs with the caller's lock held and must not take it again.
        ++state->requests[path];
        // Set before the raw text is looked up, so a delay applies to raw and normal replies
        // alike.
        if (auto d = state->delay.find(path); d != state->delay.end()) reply.delay = d->second;
        auto raw = state->raw.find(path);
        // False tells the handler to go on and build the normal body in the same reply object,
        // which already carries the delay.
        if (raw == state->raw.end()) return false;
        reply.status = 200;
        reply.body = raw->second;
        reply.contentType = "application/json";
        return true;
    };

    server.Handle("POST", kPracticePath, [state, prelude](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        HttpReply reply = HttpReply::Json("");
        if (prelude(kPracticePath, reply)) return reply;
        nlohmann::json ids = nlohmann::json::parse(request.body, nullptr, false);
        nlohmann::json result = nlohmann::json::array();
        // Joins the lists of the requested users into one array, in the order of the ids. Unknown
        // ids add nothing, and an id given twice adds its records twice. A body that is not an
        // array yields an empty result.
        if (ids.is_array())
            for (const auto& id : ids)
                if (auto it = state->practice.find(Text(id)); it != state->practice.end() && it->is_array())
                    for (const auto& record : *it) result.push_back(record);
        reply.body = Envelope(std::move(result)).dump();
        return reply;
    });

    server.Handle("POST", kErrorPath, [state, prelude](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        HttpReply reply = HttpReply::Json("");
        if (prelude(kErrorPath, reply)) return reply;
        nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
        nlohmann::json result = nlohmann::json::array();
        // A missing userId reads as null and so as empty text. The stored value is returned as it
        // is, whereas the practice handler takes it apart record by record.
        if (body.is_object())
            if (auto it = state->errors.find(Text(body.value("userId", nlohmann::json()))); it != state->errors.end())
                result = *it;
        reply.body = Envelope(std::move(result)).dump();
        return reply;
    });

    server.Handle("POST", kScreenshotPath, [state, prelude](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        HttpReply reply = HttpReply::Json("");
        if (prelude(kScreenshotPath, reply)) return reply;
        nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
        nlohmann::json result = nlohmann::json::array();
        // Looks up two levels, the user and then the courseKeyType. A miss on either level leaves
        // the empty array, so the reply is still a success.
        if (body.is_object()) {
            auto user = state->screenshots.find(Text(body.value("userId", nlohmann::json())));
            if (user != state->screenshots.end() && user->is_object())
                if (auto course = user->find(Text(body.value("courseKeyType", nlohmann::json())));
                    course != user->end())
                    result = *course;
        }
        reply.body = Envelope(std::move(result)).dump();
        return reply;
    });
}

void RecordService::SetPractice(const std::string& userId, nlohmann::json records) {
    std::lock_guard lock(state_->mutex);
    state_->practice[userId] = std::move(records);
}

void RecordService::SetErrors(const std::string& userId, nlohmann::json records) {
    std::lock_guard lock(state_->mutex);
    state_->errors[userId] = std::move(records);
}

void RecordService::AddScreenshotRecord(const std::string& userId, const std::string& courseKeyType,
                                        nlohmann::json record) {
    std::lock_guard lock(state_->mutex);
    // Indexing creates a missing user or course as null, and push_back turns that null into an
    // array, so the first record needs no setup.
    state_->screenshots[userId][courseKeyType].push_back(std::move(record));
}

// Registers the image before adding the record, so the URL can be fetched by the time a client can
// read it. Returns that URL.
std::string RecordService::AddScreenshot(const std::string& userId, const std::string& courseKeyType,
                                         std::int64_t imageTimestamp, int width, int height) {
    std::string path;
    int seed = 0;
    {
        // Only the numbering is locked. Encoding the picture needs no shared data, and
        // AddScreenshotRecord below takes the same mutex itself.
        std::lock_guard lock(state_->mutex);
        // Incremented first, so the first image has seed 1 and the file name "1.png" after the
        // prefix; numbers are not reused.
        seed = static_cast<int>(++state_->images);
        path = std::string(kImagePrefix) + std::to_string(seed) + ".png";
    }
    const std::string png = Png(width, height, seed);
    std::shared_ptr<State> state = state_;
    // The handler owns a copy of the PNG bytes, so the lock is needed for the counter alone.
    server_.Handle("GET", path, [state, png](const RecordedRequest&) {
        {
            std::lock_guard lock(state->mutex);
            ++state->imageFetches;
        }
        HttpReply reply;
        reply.body = png;
        reply.contentType = "image/png";
        return reply;
    });
    const std::string url = state_->base + path;
    // The userId argument only selects the list; the record itself carries 0. For other field
    // values, build the record and pass it to AddScreenshotRecord.
    AddScreenshotRecord(userId, courseKeyType,
                        {{"jxId", 1}, {"userId", 0}, {"correctionInfo", "压线"}, {"courseKey", "JQRDCRK"},
                         {"imageUrl", url}, {"imageTimestamp", imageTimestamp}, {"courseName", "倒车入库"}});
    return url;
}

// The text stays in force for later requests until an empty optional removes it. Requests answered
// this way are still counted.
void RecordService::SetRawReply(const std::string& path, std::optional<std::string> body) {
    std::lock_guard lock(state_->mutex);
    if (body)
        state_->raw[path] = std::move(*body);
    else
        state_->raw.erase(path);
}

void RecordService::SetDelay(const std::string& path, std::chrono::milliseconds delay) {
    std::lock_guard lock(state_->mutex);
    // Read by the prelude, so it affects the three POST paths and not the images. A zero duration
    // takes the wait away again.
    state_->delay[path] = delay;
}

// Covers the POST paths; image downloads are counted together in ImageFetches. A path not yet
// asked for gives 0 without creating an entry.
std::size_t RecordService::Requests(const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->requests.find(path);
    return it == state_->requests.end() ? 0 : it->second;
}

std::size_t RecordService::ImageFetches() const {
    std::lock_guard lock(state_->mutex);
    return state_->imageFetches;
}

}  // namespace devicesim
