/*
 * Static calls that check a scene object, find the component that applies and read or change it.
 * Present is the common gate: it throws std::invalid_argument for a null or destroyed object and
 * otherwise hands it back, and many setters return go so that calls can be nested. A missing
 * component is handled in different ways: many setters skip it, getters tend to return a default,
 * and the offset, mesh colour and scrollbar calls throw. The calls that remove children go through
 * RemoveFromParent, where a handler can refuse, and destruction is immediate, so child lists
 * shrink while they are being worked on.
 */
#include "foundation/SceneObjectPanelExtend.h"

#include <exception>
#include <stdexcept>

#include "engine/app/Log.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace qorvi::Util {

using engine::Color;
using engine::Vector2;
using engine::Vector3;
using GO = SceneObjectPanelExtend::GO;

namespace {

// Null when the object has a plain transform. go is dereferenced unchecked, so callers pass it
// through Present first.
engine::RectTransform* Rect(GO go) { return dynamic_cast<engine::RectTransform*>(go->GetTransform()); }

// For the offset calls, which report a missing RectTransform by throwing, while the position and
// size calls quietly skip such an object.
engine::RectTransform* RequireRect(GO go) {
    auto* rt = Rect(go);
    if (!rt) throw std::invalid_argument("SceneObjectPanelExtend: " + go->Name() + " has no RectTransform");
    return rt;
}

// Throws so that callers can use the result without a null test. sr must not be null.
engine::Scrollbar* RequireHorizontalBar(GO go, engine::ScrollRect* sr) {
    engine::Scrollbar* bar = sr->horizontalScrollbar();
    if (!bar) throw std::invalid_argument("SceneObjectPanelExtend: the scroll view of " + go->Name() +
                                          " has no horizontal scrollbar");
    return bar;
}

// A renderer that is not a sprite renderer.
engine::Renderer* OtherRenderer(GO go) {
    // The first match in the component list wins.
    for (auto* r : go->GetComponents<engine::Renderer>())
        if (!dynamic_cast<engine::SpriteRenderer*>(r)) return r;
    return nullptr;
}

template <class F>
void SelfAndChildren(GO go, F&& f) {
    // The object itself comes first, then its direct children; grandchildren are not reached.
    f(go);
    for (auto* child : go->Children()) f(child);
}

}  // namespace

GO SceneObjectPanelExtend::Present(GO go) {
    // The null test has to come before IsAlive, which needs an object to be called on.
    if (!go || !go->IsAlive()) throw std::invalid_argument("SceneObjectPanelExtend: no object");
    return go;
}

// ---- colour ----

GO SceneObjectPanelExtend::SetColor(GO go, const Color& color) {
    Present(go);
    // Only the first component found takes the colour, in this order: sprite renderer, other
    // renderer, Image, TextMesh, Text. An object with both a mesh renderer and a TextMesh
    // therefore has its material coloured, and the TextMesh's own colour stays as it was.
    if (auto* sr = go->GetComponent<engine::SpriteRenderer>()) sr->color = color;
    else if (auto* r = OtherRenderer(go)) {
        // A renderer without any material has nothing to colour, and still takes the call.
        if (auto m = r->material()) m->SetColor(color);
    }
    else if (auto* img = go->GetComponent<engine::Image>()) img->color = color;
    else if (auto* tm = go->GetComponent<engine::TextMesh>()) tm->color = color;
    else if (auto* t = go->GetComponent<engine::Text>()) t->color = color;
    return go;
}

GO SceneObjectPanelExtend::SetColorAll(GO go, const Color& color) {
    SelfAndChildren(Present(go), [&](GO o) { SetColor(o, color); });
    return go;
}

Color SceneObjectPanelExtend::GetColor(GO go) {
    Present(go);
    // Each later check overwrites the earlier ones, so Text wins over TextMesh, then
    // SpriteRenderer, then Image. With none of them the result is transparent black. Material
    // colours are not read.
    Color c(0, 0, 0, 0);
    if (auto* img = go->GetComponent<engine::Image>()) c = img->color;
    if (auto* sr = go->GetComponent<engine::SpriteRenderer>()) c = sr->color;
    if (auto* tm = go->GetComponent<engine::TextMesh>()) c = tm->color;
    if (auto* t = go->GetComponent<engine::Text>()) c = t->color;
    return c;
}

GO SceneObjectPanelExtend::SetAlpha(GO go, float alpha) {
    Present(go);
    // Image and SpriteRenderer are both changed if both are present. Text, TextMesh and materials
    // are not touched; SetAlphaAll takes the route through SetColor instead.
    if (auto* img = go->GetComponent<engine::Image>()) img->color.a = alpha;
    if (auto* sr = go->GetComponent<engine::SpriteRenderer>()) sr->color.a = alpha;
    return go;
}

GO SceneObjectPanelExtend::SetAlphaAll(GO go, float alpha) {
    SelfAndChildren(Present(go), [&](GO o) {
        // Each object's own colour is read first, so one call can fade an object and its children
        // that have different colours.
        Color c = GetColor(o);
        SetColor(o, Color(c.r, c.g, c.b, alpha));
    });
    return go;
}

GO SceneObjectPanelExtend::SetOpacityAll(GO go, float alpha) {
    SelfAndChildren(Present(go), [&](GO o) { SetOpacity(o, alpha); });
    return go;
}

float SceneObjectPanelExtend::GetOpacity(GO go) {
    auto* img = Present(go)->GetComponent<engine::Image>();
    // -1 means that there is no Image, which keeps that case apart from a fully transparent one at
    // 0.
    return img ? img->color.a : -1.0f;
}

GO SceneObjectPanelExtend::SetBackMeshColor(GO go, const Color& color) {
    auto* mf = Present(go)->GetComponent<engine::MeshFilter>();
    if (!mf) throw std::invalid_argument("SceneObjectPanelExtend: " + go->Name() + " has no MeshFilter");
    auto mesh = mf->mesh();
    // The new list is as long as the mesh's present colour list, so a mesh without vertex colours
    // is given an empty list.
    mesh->SetColors(std::vector<Color>(mesh->colors().size(), color));
    return go;
}

GO SceneObjectPanelExtend::SetBackMeshColors(GO go, const std::vector<Color>& colors) {
    auto* mf = Present(go)->GetComponent<engine::MeshFilter>();
    if (!mf) throw std::invalid_argument("SceneObjectPanelExtend: " + go->Name() + " has no MeshFilter");
    // The list is passed on without a length check here, so the caller must supply one that suits
    // the mesh.
    mf->mesh()->SetColors(colors);
    return go;
}

// ---- pictures and text ----

GO SceneObjectPanelExtend::SetTexture(GO go, const std::shared_ptr<engine::Texture>& texture) {
    Present(go);
    // A RawImage takes the texture as it is, whatever its kind, and is preferred when an Image is
    // present too.
    if (auto* raw = go->GetComponent<engine::RawImage>()) {
        raw->texture = texture;
    } else if (auto* img = go->GetComponent<engine::Image>()) {
        auto t2d = std::dynamic_pointer_cast<engine::Texture2D>(texture);
        // An Image shows sprites, which are built here from a 2D texture. A null texture also ends
        // up here, because casting null gives null, so it throws for an Image but is accepted for
        // a RawImage.
        if (!t2d) throw std::invalid_argument("SceneObjectPanelExtend.SetTexture: not a 2D texture");
        // The sprite covers the whole texture, from (0,0) to its full width and height, with (0,0)
        // as the last argument. A new one is created on each call.
        img->SetSprite(engine::Sprite::Create(
            t2d, engine::Rect(0, 0, static_cast<float>(t2d->width()), static_cast<float>(t2d->height())),
            Vector2(0, 0)));
    }
    return go;
}

GO SceneObjectPanelExtend::SetSprite(GO go, const std::shared_ptr<engine::Sprite>& sprite, bool setNativeSize) {
    Present(go);
    if (auto* sr = go->GetComponent<engine::SpriteRenderer>()) {
        sr->sprite = sprite;
    } else if (auto* img = go->GetComponent<engine::Image>()) {
        img->SetSprite(sprite);
        // Resizing needs a sprite to take the size from, so a null sprite is assigned but leaves
        // the size alone. setNativeSize has no effect on a SpriteRenderer.
        if (sprite && setNativeSize) img->SetNativeSize();
    }
    return go;
}

GO SceneObjectPanelExtend::SetSpriteWithoutChangeSize(GO go, const std::shared_ptr<engine::Sprite>& sprite) {
    // Only an Image is served here; an object with just a SpriteRenderer is returned unchanged.
    if (auto* img = Present(go)->GetComponent<engine::Image>()) img->SetSprite(sprite);
    return go;
}

std::shared_ptr<engine::Sprite> SceneObjectPanelExtend::GetSprite(GO go) {
    Present(go);
    // Looks in the same order as SetSprite, so it reads back the sprite which that call stored.
    if (auto* sr = go->GetComponent<engine::SpriteRenderer>()) return sr->sprite;
    if (auto* img = go->GetComponent<engine::Image>()) return img->sprite();
    return nullptr;
}

Vector2 SceneObjectPanelExtend::SetText(GO go, const std::string& str, bool scaleFlag) {
    Present(go);
    if (auto* t = go->GetComponent<engine::Text>()) {
        // The text is stored before the width is read, so the returned width belongs to the new
        // string. The height is not measured: it is 35 with scaleFlag and 30 without.
        t->text = str;
        return Vector2(t->preferredWidth(), scaleFlag ? 35.0f : 30.0f);
    }
    if (auto* tm = go->GetComponent<engine::TextMesh>()) {
        tm->text = str;
        // A TextMesh reports a fixed size whatever the string, and scaleFlag plays no part.
        return Vector2(0.6f, 0.6f);
    }
    return Vector2(0, 0);
}

void SceneObjectPanelExtend::SetTextPreferredWidth(engine::Text* text) {
    if (!text || !text->IsAlive()) throw std::invalid_argument("SceneObjectPanelExtend.SetTextPreferredWidth: no text");
    // Only the width follows the text; the current height is read and written back because
    // SetSizeDelta takes both.
    if (auto* rt = text->rectTransform()) rt->SetSizeDelta(Vector2(text->preferredWidth(), rt->sizeDelta().y));
}

// ---- visibility, scale, rotation ----

GO SceneObjectPanelExtend::SetVisible(GO go, bool visible) {
    // A null or destroyed object is accepted here and simply returned, unlike in the calls that go
    // through Present.
    if (!IsNull(go)) go->SetActive(visible);
    return go;
}

bool SceneObjectPanelExtend::IsVisible(GO go) { return Present(go)->ActiveSelf(); }

GO SceneObjectPanelExtend::SetScale(GO go, float scale) { return SetScale(go, scale, scale); }

GO SceneObjectPanelExtend::SetScale(GO go, float scaleX, float scaleY) {
    // Objects with a SpriteRenderer are scaled 100 times larger: SetScale(go, 0.5f) stores (50,
    // 50, 1) for them and (0.5, 0.5, 1) for others. z is set to 1 either way.
    if (Present(go)->GetComponent<engine::SpriteRenderer>()) {
        scaleX *= 100;
        scaleY *= 100;
    }
    go->GetTransform()->SetLocalScale(Vector3(scaleX, scaleY, 1));
    return go;
}

GO SceneObjectPanelExtend::SetScaleX(GO go, float scaleX) {
    auto* t = Present(go)->GetTransform();
    // Stores the value as given, without the factor of 100 that SetScale applies to sprite
    // objects. y is kept and z becomes 1; SetScaleY works the same way for the other axis.
    t->SetLocalScale(Vector3(scaleX, t->LocalScale().y, 1));
    return go;
}

GO SceneObjectPanelExtend::SetScaleY(GO go, float scaleY) {
    auto* t = Present(go)->GetTransform();
    t->SetLocalScale(Vector3(t->LocalScale().x, scaleY, 1));
    return go;
}

// Reads the stored scale, so after SetScale(go, 0.5f) a sprite object answers 50. GetScaleY does
// the same.
float SceneObjectPanelExtend::GetScaleX(GO go) { return Present(go)->GetTransform()->LocalScale().x; }
float SceneObjectPanelExtend::GetScaleY(GO go) { return Present(go)->GetTransform()->LocalScale().y; }

GO SceneObjectPanelExtend::SetChildrenScale(GO go, float scale) {
    // Going through SetScale means that the sprite factor is decided for each child separately. go
    // itself keeps its scale.
    for (auto* child : Present(go)->Children()) SetScale(child, scale);
    return go;
}

// A single angle turns about the z axis and sets the x and y angles to 0.
GO SceneObjectPanelExtend::SetRotation(GO go, float angle) { return SetRotation(go, Vector3(0, 0, angle)); }

GO SceneObjectPanelExtend::SetRotation(GO go, const Vector3& angles) {
    Present(go)->GetTransform()->SetLocalEulerAngles(angles);
    return go;
}

float SceneObjectPanelExtend::GetRotation(GO go) { return Present(go)->GetTransform()->LocalEulerAngles().z; }

// ---- hierarchy ----

GO SceneObjectPanelExtend::AddChild(GO go, GO child) {
    Present(go);
    Present(child);
    engine::Transform* t = child->GetTransform();
    // The child's local rotation and scale and, for a RectTransform, its anchored position and
    // size are noted before the move and written back after it. The child thus keeps the same
    // values relative to its new parent, whatever reparenting does to them.
    const Vector3 euler = t->LocalEulerAngles();
    const Vector3 scale = t->LocalScale();
    auto* rt = Rect(child);
    Vector2 anchored;
    Vector3 anchored3D;
    Vector2 size;
    if (rt) {
        anchored = rt->anchoredPosition();
        anchored3D = rt->anchoredPosition3D();
        size = rt->sizeDelta();
    }
    t->SetParent(go->GetTransform(), false);
    t->SetLocalEulerAngles(euler);
    t->SetLocalScale(scale);
    if (auto* after = Rect(child)) {
        after->SetAnchoredPosition(anchored);
        after->SetAnchoredPosition3D(anchored3D);
        after->SetSizeDelta(size);
    }
    return go;
}

GO SceneObjectPanelExtend::SetParent(GO go, GO parent) {
    // A null parent detaches the object, while a parent that is set but destroyed throws. The
    // false argument is the same as in AddChild.
    Present(go)->GetTransform()->SetParent(parent ? Present(parent)->GetTransform() : nullptr, false);
    return go;
}

GO SceneObjectPanelExtend::GetParent(GO go) { return Present(go)->Parent(); }

GO SceneObjectPanelExtend::GetChildByName(GO go, std::string_view name) {
    // Returns null when nothing is found, so callers must test the result, as
    // GetComponentByChildPath does.
    engine::Transform* found = Present(go)->GetTransform()->Find(name);
    return found ? found->Owner() : nullptr;
}

std::vector<engine::SceneObject*> SceneObjectPanelExtend::GetChildrens(GO go) { return Present(go)->Children(); }

int SceneObjectPanelExtend::GetChildrenCount(GO go) { return Present(go)->ChildCount(); }

void SceneObjectPanelExtend::RemoveFromParent(GO go) {
    Present(go);
    // The handler is asked while the object is still attached and alive, so it can inspect both
    // the object and its parent. If it returns false, nothing is changed. With no handler set,
    // removal goes ahead.
    if (OnRevemoFromParentHandle && !OnRevemoFromParentHandle(go)) return;
    // Detaching first takes the object out of its parent's child list before it is destroyed.
    go->GetTransform()->SetParent(nullptr, false);
    engine::Object::DestroyImmediate(go);
}

GO SceneObjectPanelExtend::RemoveChildByName(GO go, std::string_view name) {
    for (auto* child : Present(go)->Children()) {
        if (child->Name() == name) {
            RemoveFromParent(child);
            // Only the first child with this name is removed. Leaving the loop at once also means
            // that it does not continue over a child list that has just changed.
            break;
        }
    }
    return go;
}

GO SceneObjectPanelExtend::RemoveChildByTag(GO go, std::string_view tag) {
    const std::vector<engine::SceneObject*> snapshot = Present(go)->Children();
    // Works from handles to a snapshot because each removal changes the child list, and the
    // removal handler may destroy further children. A handle whose object is gone yields null and
    // is passed over.
    std::vector<engine::Handle<engine::SceneObject>> handles(snapshot.begin(), snapshot.end());
    for (auto& h : handles)
        if (auto* child = h.Get(); child && child->CompareTag(tag)) RemoveFromParent(child);
    return go;
}

void SceneObjectPanelExtend::RemoveAllChildren(GO go) {
    const int count = Present(go)->ChildCount();
    // The count taken at the start limits the number of attempts. Without it, a handler that
    // refuses removal would keep the first child in place and the loop would not end; with three
    // children it stops after three tries.
    for (int i = 0; i < count && go->ChildCount() > 0; ++i) RemoveFromParent(go->Child(0));
}

void SceneObjectPanelExtend::Destroy(engine::Object* object) {
    if (!object || !object->IsAlive()) throw std::invalid_argument("SceneObjectPanelExtend.Destroy: no object");
    // Destroys directly, without asking the handler that RemoveFromParent consults.
    engine::Object::DestroyImmediate(object);
}

// The test that Present makes, but answered as a bool instead of by throwing.
bool SceneObjectPanelExtend::IsNull(GO go) { return !go || !go->IsAlive(); }

// ---- rectangle layout ----

GO SceneObjectPanelExtend::SetPivot(GO go, const Vector2& pivot) {
    // An object without a RectTransform is left alone, and the size and position setters below
    // follow the same rule.
    if (auto* rt = Rect(Present(go))) rt->SetPivot(pivot);
    return go;
}

GO SceneObjectPanelExtend::SetAnchorsPoint(GO go, const Vector2& point) {
    if (auto* rt = Rect(Present(go))) {
        // Both anchors go to the same point, so no span is left between them for the rectangle to
        // stretch over.
        rt->SetAnchorMax(point);
        rt->SetAnchorMin(point);
    }
    return go;
}

Vector2 SceneObjectPanelExtend::GetAnchorPoint(GO go) {
    auto* rt = Rect(Present(go));
    return rt ? rt->pivot() : Vector2(0, 0);
}

GO SceneObjectPanelExtend::SetContentSize(GO go, const Vector2& size) {
    if (auto* rt = Rect(Present(go))) rt->SetSizeDelta(size);
    return go;
}

GO SceneObjectPanelExtend::SetContentSizeX(GO go, float x) {
    // The size is stored as a pair, so the height is read and written back unchanged;
    // SetContentSizeY does the reverse.
    if (auto* rt = Rect(Present(go))) rt->SetSizeDelta(Vector2(x, rt->sizeDelta().y));
    return go;
}

GO SceneObjectPanelExtend::SetContentSizeY(GO go, float y) {
    if (auto* rt = Rect(Present(go))) rt->SetSizeDelta(Vector2(rt->sizeDelta().x, y));
    return go;
}

Vector2 SceneObjectPanelExtend::GetContentSize(GO go) {
    auto* rt = Rect(Present(go));
    return rt ? rt->sizeDelta() : Vector2(0, 0);
}

Vector2 SceneObjectPanelExtend::GetContentRectSize(GO go) {
    auto* rt = Rect(Present(go));
    if (!rt) return Vector2(0, 0);
    // Takes the computed rectangle, whereas GetContentSize returns the stored size delta. The two
    // can differ when the anchors are apart.
    const engine::Rect r = rt->rect();
    return Vector2(r.width, r.height);
}

GO SceneObjectPanelExtend::SetPosition(GO go, const Vector2& position) {
    if (auto* rt = Rect(Present(go))) {
        rt->SetAnchoredPosition(position);
        // This overload puts z at 0; use the Vector3 overload to choose the depth.
        rt->SetAnchoredPosition3D(Vector3(position.x, position.y, 0));
    }
    return go;
}

GO SceneObjectPanelExtend::SetPosition(GO go, const Vector3& position) {
    if (auto* rt = Rect(Present(go))) {
        rt->SetAnchoredPosition(Vector2(position.x, position.y));
        rt->SetAnchoredPosition3D(position);
    }
    return go;
}

GO SceneObjectPanelExtend::SetPositionX(GO go, float x) {
    if (auto* rt = Rect(Present(go))) {
        // y is read before anything is written, so it survives both calls. z is set to 0, so a
        // depth must be set after this call, not before.
        const float y = rt->anchoredPosition().y;
        rt->SetAnchoredPosition(Vector2(x, y));
        rt->SetAnchoredPosition3D(Vector3(x, y, 0));
    }
    return go;
}

GO SceneObjectPanelExtend::SetPositionY(GO go, float y) {
    // Only the two-dimensional position is written here; no z value is passed.
    if (auto* rt = Rect(Present(go))) rt->SetAnchoredPosition(Vector2(rt->anchoredPosition().x, y));
    return go;
}

GO SceneObjectPanelExtend::SetPositionZ(GO go, float z) {
    if (auto* rt = Rect(Present(go))) {
        // x and y come from the current 3D position, so only the depth changes.
        const Vector3 p = rt->anchoredPosition3D();
        rt->SetAnchoredPosition3D(Vector3(p.x, p.y, z));
    }
    return go;
}

Vector2 SceneObjectPanelExtend::GetPosition(GO go) {
    auto* rt = Rect(Present(go));
    return rt ? rt->anchoredPosition() : Vector2(0, 0);
}

GO SceneObjectPanelExtend::SetPositionOffset(GO go, float top, float left, float bottom, float right) {
    auto* rt = RequireRect(Present(go));
    // The arguments are insets from the parent's edges. Top and right are negated because the
    // upper corner moves inward in the negative direction: top 10, left 20, bottom 30 and right 40
    // store (20, 30) as the minimum and (-40, -10) as the maximum.
    rt->SetOffsetMin(Vector2(left, bottom));
    rt->SetOffsetMax(Vector2(-right, -top));
    return go;
}

engine::Vector4 SceneObjectPanelExtend::GetPositionOffset(GO go) {
    auto* rt = RequireRect(Present(go));
    return engine::Vector4(rt->offsetMax().y, rt->offsetMin().x, rt->offsetMin().y, rt->offsetMax().x);
}

GO SceneObjectPanelExtend::SetPositionOffsetTop(GO go, float top) {
    auto* rt = RequireRect(Present(go));
    // One edge is changed by rewriting its corner with the other coordinate read back; the sign
    // follows SetPositionOffset. The three calls below work the same way for their edges.
    rt->SetOffsetMax(Vector2(rt->offsetMax().x, -top));
    return go;
}

GO SceneObjectPanelExtend::SetPositionOffsetBottom(GO go, float bottom) {
    auto* rt = RequireRect(Present(go));
    rt->SetOffsetMin(Vector2(rt->offsetMin().x, bottom));
    return go;
}

GO SceneObjectPanelExtend::SetPositionOffsetLeft(GO go, float left) {
    auto* rt = RequireRect(Present(go));
    rt->SetOffsetMin(Vector2(left, rt->offsetMin().y));
    return go;
}

GO SceneObjectPanelExtend::SetPositionOffsetRight(GO go, float right) {
    auto* rt = RequireRect(Present(go));
    rt->SetOffsetMax(Vector2(-right, rt->offsetMax().y));
    return go;
}

Vector2 SceneObjectPanelExtend::GetScreenPosition(GO go) {
    Present(go);
    engine::Camera* cam = engine::Camera::main();
    // The projection needs the main camera, so its absence is reported as a runtime_error, not as
    // a bad argument.
    if (!cam) throw std::runtime_error("SceneObjectPanelExtend.GetScreenPosition: no main camera");
    const Vector3 p = cam->WorldToScreenPoint(go->GetTransform()->Position());
    // The depth that the camera returns in z is dropped.
    return Vector2(p.x, p.y);
}

// ---- scroll views ----

GO SceneObjectPanelExtend::SetScrollHorizontalEnable(GO go, bool enable) {
    if (auto* sr = Present(go)->GetComponent<engine::ScrollRect>()) {
        // The scrollbar is fetched before anything is changed, so if it is missing the call throws
        // with the scroll view untouched.
        engine::Scrollbar* bar = RequireHorizontalBar(go, sr);
        sr->horizontal = enable;
        bar->SetInteractable(enable);
    }
    return go;
}

float SceneObjectPanelExtend::GetScrollHorizontalValue(GO go) {
    auto* sr = Present(go)->GetComponent<engine::ScrollRect>();
    // 0 stands for an object without a scroll view; a scroll view without a horizontal bar throws
    // instead.
    return sr ? RequireHorizontalBar(go, sr)->value() : 0.0f;
}

GO SceneObjectPanelExtend::SetScrollHorizontalValue(GO go, float value) {
    if (auto* sr = Present(go)->GetComponent<engine::ScrollRect>()) RequireHorizontalBar(go, sr)->SetValue(value);
    return go;
}

// ---- component look-up ----

engine::Component* SceneObjectPanelExtend::GetComponentByChildPath(GO go, std::string_view childPath,
                                                                   std::string_view componentType) {
    // The whole look-up sits inside the try block, so a bad go or a missing child is logged and
    // answered with null. Callers therefore have to test for null and need not catch these
    // exceptions.
    try {
        GO child = GetChildByName(go, childPath);
        if (!child) throw std::runtime_error("no child at \"" + std::string(childPath) + "\" under " + go->Name());
        // Type names are compared exactly, including case. If the child exists but lacks the
        // component, the result is null and nothing is logged.
        if (componentType == "Text") return child->GetComponent<engine::Text>();
        if (componentType == "Image") return child->GetComponent<engine::Image>();
        if (componentType == "Button") return child->GetComponent<engine::Button>();
        if (componentType == "Toggle") return child->GetComponent<engine::Toggle>();
        if (componentType == "Slider") return child->GetComponent<engine::Slider>();
        if (componentType == "InputField") return child->GetComponent<engine::InputField>();
        if (componentType == "ScrollRect") return child->GetComponent<engine::ScrollRect>();
        if (componentType == "CanvasGroup") return child->GetComponent<engine::CanvasGroup>();
        if (componentType == "LayoutGroup") return child->GetComponent<engine::LayoutGroup>();
        // The RectTransform is obtained by casting the child's transform, not by a component
        // search.
        if (componentType == "RectTransform") return Rect(child);
        // Other names are looked up in the type registry. A name unknown there is logged as a
        // component that was not found, and null is returned.
        if (engine::ComponentTypes::IsRegistered(componentType)) return child->GetComponent(componentType);
        engine::Log::Error(std::string(componentType) + " : 组件未找到");
        return nullptr;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("GetComponentByChildPath: ") + e.what());
        return nullptr;
    }
}

}  // namespace qorvi::Util
