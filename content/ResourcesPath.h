#pragma once
// Server and local locations of the car, school and voice content. Declared
// for the session state; no operation fills it.
#include <string>

struct ResourcesPath {
    std::string _carServerPath;
    std::string _carLocalPath;
    std::string _schoolServerPath;
    std::string _schoolLocalPath;
    std::string _carServerJson;
    std::string _schoolServerJson;
    std::string _serverMaterial;
    std::string _localMaterial;
    std::string _audioServerJson;
    std::string _audioServerPath;
    std::string _audioLocalPath;
};
