/*
 * Writes a pose's typed members as JSON texts and carries its rotation between Vector4 and
 * Quaternion.
 */
#include "livemap/ModelInfo.h"

#include "foundation/JsonHelper.h"

std::string ModelInfo::GetPosJson() const { return JsonHelper::ToJsonStr(pos); }

std::string ModelInfo::GetRotJson() const { return JsonHelper::ToJsonStr(rot); }

std::string ModelInfo::GetInfoJson() const { return JsonHelper::ToJsonStr(info); }

engine::Quaternion ModelInfo::ConverToRot() const { return engine::Quaternion(rot.x, rot.y, rot.z, rot.w); }

// Copies the components without normalising, in the x, y, z, w order ConverToRot reads back.
void ModelInfo::SetRot(const engine::Quaternion& rotation) {
    rot = engine::Vector4(rotation.x, rotation.y, rotation.z, rotation.w);
}
