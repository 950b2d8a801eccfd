#pragma once
// Registers the UI component types by name (for templates, scene
// descriptions and AddComponent("Button")): "RectTransform", "Canvas",
// "CanvasScaler", "CanvasGroup", "Image", "RawImage", "Text", "Mask",
// "RectMask2D", "Button", "Toggle", "ToggleGroup", "InputField", "Slider",
// "Scrollbar", "ScrollRect", "EventSystem", "EventTrigger", "LayoutElement",
// "HorizontalLayoutGroup", "VerticalLayoutGroup", "GridLayoutGroup",
// "ContentSizeFitter". Call once at start-up; calling again is harmless.
namespace engine::ui {

void RegisterComponentTypes();

}  // namespace engine::ui
