/*
 * Names the layout overrides for FieldIo; a size left at -1 counts as unset, so LayoutUtility
 * falls through to the object's other layout components.
 */
#include "engine/ui/LayoutElement.h"

#include "engine/core/FieldIo.h"

namespace engine {

void LayoutElement::Fields(FieldIo& io) {
    io("ignoreLayout", ignoreLayoutFlag);
    io("minWidth", minWidthValue);
    io("minHeight", minHeightValue);
    io("preferredWidth", preferredWidthValue);
    io("preferredHeight", preferredHeightValue);
    io("flexibleWidth", flexibleWidthValue);
    io("flexibleHeight", flexibleHeightValue);
    io("layoutPriority", priority);
}

}  // namespace engine
