#pragma once
// Easing curves: map linear progress t in [0, 1] to eased progress
// (OutBack and InBack leave [0, 1] on the way).
namespace engine {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InExpo, OutExpo, InOutExpo,
    InBack, OutBack, InOutBack,
};

float Evaluate(Ease ease, float t);

}  // namespace engine
