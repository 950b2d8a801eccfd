#pragma once
// Base of the panels that PanelManager places: receives the parameters of
// the show request before the panel's own code reads them.
#include <any>
#include <vector>

#include "engine/core/Component.h"

namespace qorvi::Panel {

class BasePanel : public engine::Component {
public:
    std::vector<std::any> parameter;

    virtual void SetActiveParameter(const std::vector<std::any>& param) { parameter = param; }
};

}  // namespace qorvi::Panel
