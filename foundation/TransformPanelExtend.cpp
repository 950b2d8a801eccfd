/*
 * Finds a descendant by trying the transform's own path search first and then recursing into each
 * child, depth first; no match gives nullptr, while a null or dead starting transform throws
 * std::invalid_argument.
 */
#include "foundation/TransformPanelExtend.h"

#include <stdexcept>

namespace qorvi::Util {

bool TransformPanelExtend::IsNull(const engine::Transform* trans) { return !trans || !trans->IsAlive(); }

engine::Transform* TransformPanelExtend::GetChildByName(engine::Transform* trans, std::string_view name) {
    if (IsNull(trans)) throw std::invalid_argument("TransformPanelExtend.GetChildByName: no transform");
    if (engine::Transform* direct = trans->Find(name)) return direct;
    for (int i = 0; i < trans->ChildCount(); ++i)
        if (engine::Transform* found = GetChildByName(trans->GetChild(i), name)) return found;
    return nullptr;
}

}  // namespace qorvi::Util
