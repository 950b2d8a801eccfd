#pragma once
// One clip's sound over one frame: the window of output samples a source
// played into, and how. The recorded mix and the output device both render
// from it, so what the device plays is the recording, sample for sample.
// Clips are resampled by taking, for each output sample, the clip frame at
// that moment (their own rate, times pitch); a mono clip sounds on both sides.
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/audio/AudioClip.h"

namespace engine {

struct AudioClipMix {
    AudioClipPtr clip;
    float from = 0.0f;  // clip time at the window's start
    float pitch = 1.0f;
    float gain = 0.0f;
    bool loop = false;
    int rate = 0;         // output samples per second
    double begin = 0.0;   // timeline seconds where the window starts
    std::int64_t k0 = 0;  // output samples [k0, k1) of the timeline
    std::int64_t k1 = 0;

    // `dt` seconds of a source's play ending `end` seconds into a timeline at
    // `rate`. Nothing sounds (empty()) when muted, silent or before the timeline.
    static AudioClipMix Over(AudioClipPtr clip, float from, float dt, float pitch, float gain, bool loop, double end,
                             int rate) {
        AudioClipMix m;
        if (!clip || dt <= 0 || clip->samples() == 0 || gain == 0.0f || rate <= 0) return m;
        m.begin = end - dt;
        m.k0 = std::llround(m.begin * rate);
        m.k1 = std::llround(end * rate);
        if (m.k0 < 0) m.k0 = 0;
        if (m.k1 <= m.k0) return AudioClipMix{};
        m.clip = std::move(clip);
        m.from = from;
        m.pitch = pitch;
        m.gain = gain;
        m.loop = loop;
        m.rate = rate;
        return m;
    }

    bool empty() const { return !clip || k1 <= k0; }

    // Calls add(k, left, right) for each output sample k the clip sounds at,
    // in order; a clip that ends inside the window stops adding there.
    template <class Add>
    void ForEach(Add&& add) const {
        if (empty()) return;
        const double len = clip->length();
        for (std::int64_t k = k0; k < k1; ++k) {
            double t = from + (static_cast<double>(k) / rate - begin) * pitch;
            if (t >= len) {
                if (!loop) break;
                t = std::fmod(t, len);
            }
            const int frame = static_cast<int>(t * clip->frequency());
            const float l = clip->Sample(frame, 0);
            const float r = clip->channels() > 1 ? clip->Sample(frame, 1) : l;
            add(k, l * gain, r * gain);
        }
    }
};

}  // namespace engine
