/*
 * Steps a private copy of the image's colour and writes it back each frame. Start takes that copy
 * once, so a tint set on the image later is overwritten by the next Update.
 */
#include "panels/Flashing.h"

#include "engine/core/Time.h"
#include "engine/ui/Image.h"

void Flashing::Start() {
    im = GetComponent<engine::Image>();
    if (engine::Image* image = im.Get()) c = image->color;
    state = 0;
}

void Flashing::Update() {
    engine::Image* image = im.Get();
    if (!image) return;
    const float dt = engine::Time::DeltaTime();
    if (state == 0) {
        c.a += dt;
        if (c.a >= 1) {
            c.a = 1;
            state = 1;
        }
    } else if (state == 1) {
        c.a -= dt;
        if (c.a <= 0) {
            c.a = 0;
            state = 0;
        }
    }
    image->color = engine::Color(c.r, c.g, c.b, c.a);
}
