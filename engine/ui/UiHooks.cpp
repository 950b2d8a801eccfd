#include "engine/ui/UiHooks.h"

#include <memory>

#include "engine/core/Loop.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GUI.h"
#include "engine/ui/LayoutRebuilder.h"

namespace engine::ui {

void EnsureFrameHooks() {
    // The token lives in the loop's listeners: when that loop goes, the
    // weak pointer expires and the next loop gets its own hooks.
    static std::weak_ptr<int> installed;
    if (!installed.expired()) return;
    Loop* loop = Loop::CurrentOrNull();
    if (!loop) return;
    auto token = std::make_shared<int>(0);
    installed = token;
    loop->BeginFrame().Add([token] { Canvas::ForceUpdateCanvases(); });
    loop->AfterLateUpdate().Add([token] { LayoutRebuilder::RebuildAll(); });
    loop->Render().Add([token] { GUI::RunPass(); });
}

}  // namespace engine::ui
