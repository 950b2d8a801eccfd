#pragma once
// The site configuration: which areas the training ground has and whether
// the site works in camera-area mode.
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "foundation/Reflection.h"
#include "net/InfoItemVoListItem.h"

struct SiteConfiguration {
    std::string id;
    std::string jxId;
    // "true" / "false".
    std::string camModeFlag;
    std::vector<InfoItemVoListItem> infoItemVoList;
    // No reply fills these.
    std::string abPath;
    engine::Handle<engine::SceneObject> model;
    GS_RECORD(SiteConfiguration, "SiteConfiguration", id, jxId, camModeFlag, infoItemVoList)
};
