#pragma once
// Camera values a school scene package may carry for its model; its object
// moves to (0, Hight, 0) when it starts.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

class ModelConfig : public engine::Component {
public:
    // The last one created.
    static inline engine::Handle<ModelConfig> ins;

    float Hight = 0;
    float RotX = 0;
    float RotY = 0;
    float MinDis = 0;
    float MaxDis = 0;
    float MoveX = 0;
    float MoveY = 0;

    void Fields(engine::FieldIo& io) override;

protected:
    void Awake() override { ins = engine::Weak(this); }
    void Start() override;
};
