#pragma once
// Searches below a transform.
#include <string_view>

#include "engine/core/Transform.h"

namespace qorvi::Util {

class TransformPanelExtend {
public:
    static bool IsNull(const engine::Transform* trans);
    // The path search on `trans`, else this search on each child in sibling
    // order; the first answer wins.
    static engine::Transform* GetChildByName(engine::Transform* trans, std::string_view name);
};

}  // namespace qorvi::Util
