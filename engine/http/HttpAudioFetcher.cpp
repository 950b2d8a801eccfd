/*
 * Connects AudioRequest to an HttpClient: each remote URL becomes a GET, and its reply reaches
 * Done either as bytes with an empty error, or as no bytes with an error text that is not empty.
 */
#include "engine/http/HttpAudioFetcher.h"

#include "engine/audio/AudioRequest.h"

namespace engine {

void InstallHttpAudioFetcher(HttpClient& client) {
    AudioRequest::SetRemoteFetcher([&client](const std::string& url, AudioRequest::Done done) {
        // Completions already arrive on the main thread, as Done requires.
        client.Send(HttpRequest::Get(url), [done = std::move(done)](const HttpResult& r) {
            if (!r.ok) {
                done({}, r.error.empty() ? std::string("transfer: failed") : r.error);
                return;
            }
            done(std::vector<std::uint8_t>(r.body.begin(), r.body.end()), {});
        });
    });
}

}  // namespace engine
