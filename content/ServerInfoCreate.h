#pragma once
// Development helper: writes a sample version file as JSON beside the
// packaged resources ("ServerInfo.json") once, before its first frame.
#include <string>

#include "engine/core/Component.h"

class ServerInfoCreate : public engine::Component {
public:
    void Start() override;
    // The sample: versions "1.1" and "1.2", each with one empty patch "1".
    static std::string SampleJson();
};
