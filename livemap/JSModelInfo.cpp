/*
 * Copies id and timestamp unchanged and parses the three JSON texts into typed members; the first
 * malformed one ends the conversion.
 */
#include "livemap/JSModelInfo.h"

#include "foundation/JsonHelper.h"

ModelInfo JSModelInfo::ToModelInfo() const {
    ModelInfo m;
    m.id = id;
    m.timestamp = timestamp;
    m.pos = JsonHelper::ToObject<engine::Vector3>(pos);
    m.rot = JsonHelper::ToObject<engine::Vector4>(rot);
    m.info = JsonHelper::ToObject<RobotCarStateModel>(info);
    return m;
}
