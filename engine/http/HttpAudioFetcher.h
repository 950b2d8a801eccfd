#pragma once
// Serves the http(s) URLs of engine::AudioRequest through an HttpClient.
#include "engine/http/HttpClient.h"

namespace engine {

// Installs the fetcher on AudioRequest. The client must outlive every audio
// request sent after this call (HttpClient::Shared() does).
void InstallHttpAudioFetcher(HttpClient& client = HttpClient::Shared());

}  // namespace engine
