#pragma once
// The patcher's files: the version files as XML (root "ServerInfo", one
// element per field, no attributes) and the packaged MD5 list in a fixed
// binary record format of its own. Nothing here reads a generic object
// graph: each reader knows the one record it makes.
#include <memory>
#include <string>
#include <string_view>

#include "content/ABMD5.h"
#include "content/ServerInfo.h"

class BinarySerializeOpt {
public:
    static bool Xmlserialize(const std::string& path, const ServerInfo& obj);
    // Null (logged "此xml无法转成二进制: ...") when the file is missing or is
    // not a version file.
    template <class T>
    static std::shared_ptr<T> XmlDeserialize(const std::string& path);

    static bool BinarySerilize(const std::string& path, const ABMD5& obj);
    // Reads the packaged resource `resourcePath` (see engine::Resources).
    template <class T>
    static std::shared_ptr<T> BinaryDeserilize(const std::string& resourcePath);

    // The formats themselves (also for tests). Parsing raises std::runtime_error.
    static std::string ServerInfoToXml(const ServerInfo& obj);
    static ServerInfo ServerInfoFromXml(std::string_view xml);
    static std::string ABMD5ToBytes(const ABMD5& obj);
    static ABMD5 ABMD5FromBytes(std::string_view bytes);
};

template <>
std::shared_ptr<ServerInfo> BinarySerializeOpt::XmlDeserialize<ServerInfo>(const std::string& path);
template <>
std::shared_ptr<ABMD5> BinarySerializeOpt::BinaryDeserilize<ABMD5>(const std::string& resourcePath);
