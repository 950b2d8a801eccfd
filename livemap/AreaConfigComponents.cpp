// AreaListConfig and ModelConfig: values set by the scene package.
#include "engine/core/FieldIo.h"
#include "engine/core/Transform.h"
#include "foundation/ReflectJson.h"
#include "livemap/AreaListConfig.h"
#include "livemap/ModelConfig.h"

// The whole list travels as one JSON value under a single key.
void AreaListConfig::Fields(engine::FieldIo& io) {
    if (io.Writing()) {
        io.Data()["areaList"] = refl::ToJsonValue(areaList);
        return;
    }
    // Without the key the list keeps what it held.
    if (auto it = io.Data().find("areaList"); it != io.Data().end())
        areaList = refl::FromJsonValue<std::vector<AreaConfig>>(*it);
}

void AreaListConfig::Start() { GetTransform()->SetPosition(engine::Vector3::Zero()); }

void ModelConfig::Fields(engine::FieldIo& io) {
    io("Hight", Hight);
    io("RotX", RotX);
    io("RotY", RotY);
    io("MinDis", MinDis);
    io("MaxDis", MaxDis);
    io("MoveX", MoveX);
    io("MoveY", MoveY);
}

// Hight becomes the y position, and any earlier x and z are dropped: 2.5 places the model at (0,
// 2.5, 0).
void ModelConfig::Start() { GetTransform()->SetPosition(engine::Vector3(0, Hight, 0)); }
