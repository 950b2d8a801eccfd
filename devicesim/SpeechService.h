#pragma once
// The device service's text-to-speech endpoint on a simulator server:
//   POST "/simulator/speech-synthesize?speechText=<percent-encoded text>"
// answers {"code":0,"msg":"OK","result":{"speechAudio":"<url>"}} where the URL
// names a short audio file that the same server serves (by default a
// generated 16-bit mono WAVE tone). Tests can swap the audio, make the reply
// fail, point the reply at another URL and read which texts were asked for.
// Handlers run on the server's I/O thread; every method is thread-safe.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace devicesim {

class Server;

class SpeechService {
public:
    static constexpr const char* kPath = "/simulator/speech-synthesize";
    static constexpr const char* kAudioPrefix = "/speech/";

    // Registers the endpoint and the default audio file on `server`, which
    // must outlive this object's use (the handlers keep their own state).
    explicit SpeechService(Server& server);

    // Serves `bytes` from now on under a new name ending in `extension`
    // ("wav", "mp3", anything); replies name the new file.
    void SetAudio(std::string bytes, const std::string& extension);
    // The "msg" of the replies ("OK" by default; anything else is a failure,
    // answered with code 1 and no result).
    void SetReplyMsg(std::string msg);
    // Replies name this URL instead of the served file (empty: the file).
    void SetAudioUrl(std::string url);
    // HTTP status of the audio file (200 by default).
    void SetAudioStatus(int status);

    // The base of the endpoint, e.g. "http://127.0.0.1:<port>".
    std::string BaseUrl() const;
    // The URL of the file replies currently name.
    std::string AudioUrl() const;
    // The decoded "speechText" of every request, in arrival order.
    std::vector<std::string> SpokenTexts() const;
    // The raw query of every request, in arrival order.
    std::vector<std::string> Queries() const;
    std::size_t AudioFetches() const;

    // A canonical 16-bit mono WAVE image of a 440 Hz tone.
    static std::string ToneWav(double seconds = 0.3, int sampleRate = 16000);
    // Percent-decoding of one query value ("+" is a space).
    static std::string QueryValue(const std::string& query, const std::string& key);

    struct State;

private:
    Server& server_;
    std::shared_ptr<State> state_;
};

}  // namespace devicesim
