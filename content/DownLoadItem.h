#pragma once
// One file to download: where from, where to, and how far it got. The save
// name is the URL's last path segment; it becomes a path only when it is a
// single safe component (otherwise SaveFilePath stays empty and nothing is
// ever written).
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Routine.h"

class DownLoadItem {
public:
    DownLoadItem(const std::string& url, const std::string& path);
    virtual ~DownLoadItem() = default;
    DownLoadItem(const DownLoadItem&) = delete;
    DownLoadItem& operator=(const DownLoadItem&) = delete;

    const std::string& Url() const { return m_Url; }
    const std::string& SavePath() const { return m_SavePath; }
    const std::string& FileNameWithoutExt() const { return m_FileNameWithoutExt; }
    const std::string& FileExt() const { return m_FileExt; }
    const std::string& FileName() const { return m_FileName; }
    const std::string& SaveFilePath() const { return m_SaveFilePath; }
    std::int64_t FileLength() const { return m_FileLength; }
    std::int64_t CurLength() const { return m_CurLength; }
    bool StartDownLoad() const { return m_StartDownLoad; }

    // Frame-resumed; the base only waits one frame.
    virtual engine::Routine Download(std::function<void()> callback);
    virtual float GetProcess() { return 0.0f; }
    virtual std::int64_t GetCurLength() { return 0; }
    virtual std::int64_t GetLength() { return 0; }
    virtual void Destory() {}

    // The last path segment of a URL (query and fragment dropped, %XX decoded).
    static std::string LastSegment(const std::string& url);

protected:
    std::string m_Url;
    std::string m_SavePath;
    std::string m_FileNameWithoutExt;
    std::string m_FileExt;
    std::string m_FileName;
    std::string m_SaveFilePath;
    std::int64_t m_FileLength = 0;
    std::int64_t m_CurLength = 0;
    bool m_StartDownLoad = false;
};
