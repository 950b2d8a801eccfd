#pragma once
// One car pose for upload; the motion-sample builder takes its three texts.
#include <string>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "foundation/EngineRecords.h"
#include "foundation/Reflection.h"
#include "livemap/RobotCarStateModel.h"

class ModelInfo {
public:
    std::string id;
    engine::Vector3 pos;
    // A rotation quaternion as x, y, z, w.
    engine::Vector4 rot;
    std::string timestamp;
    RobotCarStateModel info;

    std::string GetPosJson() const;   // {"x","y","z"}
    std::string GetRotJson() const;   // {"x","y","z","w"}
    std::string GetInfoJson() const;
    engine::Quaternion ConverToRot() const;
    void SetRot(const engine::Quaternion& rotation);

    GS_RECORD(ModelInfo, "ModelInfo", id, pos, rot, timestamp, info)
};
