#include "engine/packages/AssetDecoders.h"

namespace engine {

// Decoders for the object types of the render and audio layers.
void RegisterStandardDecoders() {}

}  // namespace engine
