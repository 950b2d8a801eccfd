#pragma once
// A patch file download over the HTTP client: http or https only, with the
// patcher's connect and low-speed time-outs. The file is streamed to a
// ".part" beside its target and moved into place only when complete. The
// item keeps the patch entry it was made from.
#include <cstdint>
#include <memory>

#include "content/DownLoadItem.h"
#include "content/Patch.h"
#include "engine/http/HttpClient.h"

class DownLoadAssetBundle : public DownLoadItem {
public:
    // `client` null: engine::HttpClient::Shared().
    DownLoadAssetBundle(const std::string& url, const std::string& path, Patch patch = {},
                        engine::HttpClient* client = nullptr);
    ~DownLoadAssetBundle() override;

    engine::Routine Download(std::function<void()> callback) override;
    float GetProcess() override;
    std::int64_t GetCurLength() override;
    std::int64_t GetLength() override { return 0; }
    void Destory() override;

    const Patch& Entry() const { return m_Patch; }

    struct Request;

private:
    Patch m_Patch;
    engine::HttpClient* m_Client;
    // The running request, or null (the engine's web request of the item).
    std::shared_ptr<Request> m_WebRequest;
};
