#pragma once
// A fluent, panel-style vocabulary on scene objects: colour and opacity,
// text, sprites and textures, scale and rotation, UI rectangle layout,
// children and parents, component look-up. Setters return the object they
// were given so calls chain. Components are looked up on the object itself;
// an `...All` operation also acts on each direct child (one level only). A
// missing component makes a setter do nothing and a getter answer its
// neutral value. Rectangle operations need a RectTransform (otherwise
// nothing / (0, 0)); the offset ones raise without one. An absent or
// destroyed object raises std::invalid_argument everywhere except in
// SetVisible and IsNull. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace engine {
class Text;
}

namespace qorvi::Util {

// Asked before an object is removed from its parent; false keeps it.
using ExtendsHandle = std::function<bool(engine::SceneObject*)>;

class SceneObjectPanelExtend {
public:
    using GO = engine::SceneObject*;

    static inline ExtendsHandle OnRevemoFromParentHandle;

    // Sprite renderer, else any other renderer (its own material), else UI
    // image, else 3D text mesh, else UI text: the first one present.
    static GO SetColor(GO go, const engine::Color& color);
    static GO SetColorAll(GO go, const engine::Color& color);
    // UI image, sprite renderer, 3D text mesh, UI text: the last one present
    // wins; (0, 0, 0, 0) with none. A renderer's material is never read.
    static engine::Color GetColor(GO go);
    // Alpha of the UI image and, independently, of the sprite renderer.
    static GO SetAlpha(GO go, float alpha);
    static GO SetAlphaAll(GO go, float alpha);
    static GO SetOpacity(GO go, float alpha) { return SetAlpha(go, alpha); }
    static GO SetOpacityAll(GO go, float alpha);
    // The UI image's alpha; -1 without one.
    static float GetOpacity(GO go);
    // Every vertex colour of the mesh filter's mesh (a mesh without vertex
    // colours stays without); raises without a mesh filter.
    static GO SetBackMeshColor(GO go, const engine::Color& color);
    static GO SetBackMeshColors(GO go, const std::vector<engine::Color>& colors);

    // Raw image: its texture. Else UI image: a sprite of the whole texture,
    // pivot (0, 0), which must then be a 2D texture (std::invalid_argument).
    static GO SetTexture(GO go, const std::shared_ptr<engine::Texture>& texture);
    static GO SetSprite(GO go, const std::shared_ptr<engine::Sprite>& sprite, bool setNativeSize = false);
    static GO SetSpriteWithoutChangeSize(GO go, const std::shared_ptr<engine::Sprite>& sprite);
    static std::shared_ptr<engine::Sprite> GetSprite(GO go);
    // UI text: (preferred width, 35 or 30); 3D text mesh: (0.6, 0.6); else (0, 0).
    static engine::Vector2 SetText(GO go, const std::string& str, bool scaleFlag = false);
    static void SetTextPreferredWidth(engine::Text* text);

    // An absent object is left alone.
    static GO SetVisible(GO go, bool visible);
    // The object's own active flag.
    static bool IsVisible(GO go);

    // Local scale (s, s, 1); times 100 with a sprite renderer.
    static GO SetScale(GO go, float scale);
    static GO SetScale(GO go, float scaleX, float scaleY);
    static GO SetScaleX(GO go, float scaleX);
    static GO SetScaleY(GO go, float scaleY);
    static float GetScaleX(GO go);
    static float GetScaleY(GO go);
    static GO SetChildrenScale(GO go, float scale);
    static GO SetRotation(GO go, float angle);
    static GO SetRotation(GO go, const engine::Vector3& angles);
    static float GetRotation(GO go);

    // Puts `child` under `go` keeping its local angles, scale and (rectangle)
    // anchored positions and size; returns `go`.
    static GO AddChild(GO go, GO child);
    static GO SetParent(GO go, GO parent);
    static GO GetParent(GO go);
    static GO GetChildByName(GO go, std::string_view name);
    static std::vector<engine::SceneObject*> GetChildrens(GO go);
    static int GetChildrenCount(GO go);
    // Unless the veto hook answers false: detached and destroyed at once.
    static void RemoveFromParent(GO go);
    static GO RemoveChildByName(GO go, std::string_view name);
    static GO RemoveChildByTag(GO go, std::string_view tag);
    static void RemoveAllChildren(GO go);
    static void Destroy(engine::Object* object);
    static bool IsNull(GO go);

    static GO SetPivot(GO go, const engine::Vector2& pivot);
    static GO SetAnchorsPoint(GO go, const engine::Vector2& point);
    // The pivot (not the anchors).
    static engine::Vector2 GetAnchorPoint(GO go);
    static GO SetContentSize(GO go, const engine::Vector2& size);
    static GO SetContentSizeX(GO go, float x);
    static GO SetContentSizeY(GO go, float y);
    static engine::Vector2 GetContentSize(GO go);
    static engine::Vector2 GetContentRectSize(GO go);
    static GO SetPosition(GO go, const engine::Vector2& position);
    static GO SetPosition(GO go, const engine::Vector3& position);
    static GO SetPosition(GO go, float x, float y) { return SetPosition(go, engine::Vector2(x, y)); }
    // Resets the 3D z to 0.
    static GO SetPositionX(GO go, float x);
    // Keeps the 3D z.
    static GO SetPositionY(GO go, float y);
    static GO SetPositionZ(GO go, float z);
    static engine::Vector2 GetPosition(GO go);
    static GO SetPositionOffset(GO go, float top, float left, float bottom, float right);
    // (offsetMax.y, offsetMin.x, offsetMin.y, offsetMax.x): top and right with the stored sign.
    static engine::Vector4 GetPositionOffset(GO go);
    static GO SetPositionOffsetTop(GO go, float top);
    static GO SetPositionOffsetBottom(GO go, float bottom);
    static GO SetPositionOffsetLeft(GO go, float left);
    static GO SetPositionOffsetRight(GO go, float right);
    // The main camera's screen pixels of the object's world position.
    static engine::Vector2 GetScreenPosition(GO go);

    static GO SetScrollHorizontalEnable(GO go, bool enable);
    static float GetScrollHorizontalValue(GO go);
    static GO SetScrollHorizontalValue(GO go, float value);

    // "Text", "Image", "Button", "Toggle", "Slider", "InputField",
    // "ScrollRect", "CanvasGroup", "LayoutGroup", "RectTransform", else a
    // registered component type name. Never raises: failures are logged.
    static engine::Component* GetComponentByChildPath(GO go, std::string_view childPath, std::string_view componentType);
    template <class T>
    static T* GetChildComponentByName(GO go, std::string_view name) {
        GO child = GetChildByName(go, name);
        return child ? child->GetComponent<T>() : nullptr;
    }
    // Added when missing, and switched on.
    template <class T>
    static T* GetOrAddComponent(GO go) {
        T* c = Present(go)->template GetOrAddComponent<T>();
        if constexpr (!std::is_base_of_v<engine::Transform, T>) c->SetEnabled(true);
        return c;
    }

private:
    static GO Present(GO go);
};

}  // namespace qorvi::Util
