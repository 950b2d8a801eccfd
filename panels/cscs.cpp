/*
 * Wires two optional buttons to fixed screen orientations when the component starts.
 */
#include "panels/cscs.h"

#include "engine/app/Screen.h"
#include "engine/core/FieldIo.h"
#include "engine/ui/Button.h"

void cscs::Start() {
    // The listeners capture a handle instead of `this` and look it up on each click, so a click
    // that finds no component does nothing.
    auto self = engine::Handle<cscs>(this);
    if (engine::Button* b = but1.Get())
        b->onClick.AddListener([self] {
            if (cscs* c = self.Get()) c->cs1();
        });
    if (engine::Button* b = But2.Get())
        b->onClick.AddListener([self] {
            if (cscs* c = self.Get()) c->cs2();
        });
}

void cscs::cs1() { engine::Screen::SetOrientation(engine::ScreenOrientation::Portrait); }

void cscs::cs2() { engine::Screen::SetOrientation(engine::ScreenOrientation::LandscapeLeft); }

void cscs::Fields(engine::FieldIo& io) {
    io("but1", but1);
    io("But2", But2);
}
