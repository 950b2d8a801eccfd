#pragma once
// The live-broadcast strip: the five course evaluations of the selected
// student, filled from the evaluation reply text.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"

namespace engine {
class HorizontalLayoutGroup;
class Image;
class Sprite;
}  // namespace engine

class LiveToRatePanel : public engine::Component {
public:
    // Right-angle turn, curve, side parking, hill start, reverse parking; each
    // with a child "Image" (status) holding a child "Text" (evaluation).
    engine::Handle<engine::SceneObject> zj, qx, cf, pq, dc;
    // Status sprites for "1", "2", "3", "4" and any other status; unset, the
    // detail panel's legend (the same statuses).
    std::vector<engine::Handle<engine::Image>> impingjia;
    engine::Handle<engine::HorizontalLayoutGroup> layoutGroup;

    // None or a reply whose "code" is not "0" leaves the strip as it is; a
    // "C2" student's strip hides the hill-start item first, whatever the reply.
    void SetPingJia(const std::optional<std::string>& json);
    std::shared_ptr<engine::Sprite> GetPingjiaSprite(const std::string& status) const;

    void Fields(engine::FieldIo& io) override;

protected:
    void Awake() override;

private:
    void Bind();
};
