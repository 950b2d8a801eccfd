/*
 * Registers the six render component types with ComponentTypes under fixed names, once per
 * process.
 */
#include "engine/render/RenderComponents.h"

#include "engine/core/ComponentTypes.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"

namespace engine {

void RegisterRenderComponents() {
    static bool done = false;
    if (done) return;
    // Set before the first Register call, so a later or nested call returns at once and no name is
    // registered twice.
    done = true;
    ComponentTypes::Register<Camera>("Camera");
    ComponentTypes::Register<MeshFilter>("MeshFilter");
    ComponentTypes::Register<MeshRenderer>("MeshRenderer");
    ComponentTypes::Register<SpriteRenderer>("SpriteRenderer");
    ComponentTypes::Register<TextMesh>("TextMesh");
    ComponentTypes::Register<LineRenderer>("LineRenderer");
}

}  // namespace engine
