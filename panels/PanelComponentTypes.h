#pragma once
// Names the big-screen panels' components for scene descriptions and
// templates: the detail panel and its brake buttons, the record panels, the
// area chooser's helpers and the list widgets. Call once at start-up, like
// the map's and the vehicle simulation's registrations.
void RegisterPanelComponentTypes();
