#pragma once
// Makes the render components known by name to templates and scene
// descriptions: "Camera", "MeshFilter", "MeshRenderer", "SpriteRenderer",
// "TextMesh", "LineRenderer". Safe to call more than once.
namespace engine {

void RegisterRenderComponents();

}  // namespace engine
