#pragma once
// The areas a school scene package places; its object moves to the origin
// when it starts.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "livemap/AreaConfig.h"

class AreaListConfig : public engine::Component {
public:
    // The last one created.
    static inline engine::Handle<AreaListConfig> ins;

    std::vector<AreaConfig> areaList;

    void Fields(engine::FieldIo& io) override;

protected:
    void Awake() override { ins = engine::Weak(this); }
    void Start() override;
};
