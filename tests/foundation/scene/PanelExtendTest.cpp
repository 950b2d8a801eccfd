/*
 * Exercises the static helpers that set colours, pictures, text, rectangles, hierarchy and
 * components on scene objects. Each test builds small object trees, calls a helper on an object,
 * then reads the components directly to see which one was changed. Much of what is checked is
 * precedence: when an object carries several kinds of component, which one a helper reads or
 * writes. The removal hook is static and shared by all tests, so the fixture clears it after each
 * one. The loop member accompanies every test, but is stepped just where code has to run inside a
 * frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "foundation/SceneObjectPanelExtend.h"
#include "foundation/TextPanelExtend.h"
#include "foundation/TransformPanelExtend.h"

using engine::Color;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;
using X = qorvi::Util::SceneObjectPanelExtend;

namespace {

class PanelTest : public testing::Test {
protected:
    PanelTest() { engine::Log::SetStderr(false); }
    ~PanelTest() override {
        // Hooks set by tests capture local variables by reference. Clearing here covers tests that
        // leave early as well, so a later removal cannot call into a finished test.
        X::OnRevemoFromParentHandle = nullptr;
        engine::Log::SetStderr(true);
    }
    SceneObject* Make(const char* name, SceneObject* parent = nullptr) {
        return SceneObject::Create(name, parent ? parent->GetTransform() : nullptr);
    }
    // Adding the rectangle makes it the object's transform, so a transform pointer should be
    // fetched after this call, not before.
    SceneObject* UiObject(const char* name, SceneObject* parent = nullptr) {
        auto* o = Make(name, parent);
        o->AddComponent<engine::RectTransform>();
        return o;
    }
    engine::Loop loop{engine::ManualClock{}};
};

// Differs from the default white in green and blue, so an untouched component is easy to tell from
// a coloured one.
const Color kRed(1, 0, 0, 1);

// ---- colour ----

TEST_F(PanelTest, SetColorTakesTheFirstKindInOrderOfPrecedence) {
    // Each object here carries two candidates. The writer prefers the sprite renderer to the
    // image, the mesh renderer to the text mesh, and the image to the text; the loser must keep
    // its earlier colour.
    auto* spriteAndImage = Make("si");
    auto* sr = spriteAndImage->AddComponent<engine::SpriteRenderer>();
    auto* img = spriteAndImage->AddComponent<engine::Image>();
    X::SetColor(spriteAndImage, kRed);
    EXPECT_EQ(sr->color, kRed);
    EXPECT_EQ(img->color, Color::white);

    auto* textMesh = Make("tm");  // a 3D text mesh comes with a renderer, which takes the colour
    auto* mr = textMesh->AddComponent<engine::MeshRenderer>();
    X::SetColor(textMesh, kRed);  // no material yet: nothing to colour
    mr->SetSharedMaterial(std::make_shared<engine::Material>(nullptr));
    auto* tm = textMesh->AddComponent<engine::TextMesh>();
    X::SetColor(textMesh, kRed);
    EXPECT_EQ(mr->material()->color(), kRed);
    EXPECT_EQ(tm->color, Color::white);

    auto* imageAndText = Make("it");
    auto* img2 = imageAndText->AddComponent<engine::Image>();
    auto* text = imageAndText->AddComponent<engine::Text>();
    // The default text colour is recorded rather than assumed, and serves both as proof that it
    // was not written and as the value read back.
    const Color textColour = text->color;
    X::SetColor(imageAndText, kRed);
    EXPECT_EQ(img2->color, kRed);
    EXPECT_EQ(text->color, textColour);
    EXPECT_EQ(X::GetColor(imageAndText), textColour) << "reading, the text wins over the image";

    // With nothing to read, the answer is transparent black, not white. The alpha setters build on
    // this value.
    EXPECT_EQ(X::GetColor(Make("bare")), Color(0, 0, 0, 0));
}

TEST_F(PanelTest, AllVariantsReachDirectChildrenButNotGrandchildren) {
    auto* root = Make("root");
    auto* child = Make("child", root);
    auto* grand = Make("grand", child);
    for (auto* o : {root, child, grand}) o->AddComponent<engine::Image>();
    X::SetColorAll(root, kRed);
    EXPECT_EQ(root->GetComponent<engine::Image>()->color, kRed);
    EXPECT_EQ(child->GetComponent<engine::Image>()->color, kRed);
    EXPECT_EQ(grand->GetComponent<engine::Image>()->color, Color::white);
    // The children are red by now, so the result (1, 0, 0, 0.25) shows that the alpha is replaced
    // while the other channels stay.
    X::SetAlphaAll(root, 0.25f);
    EXPECT_EQ(child->GetComponent<engine::Image>()->color, Color(1, 0, 0, 0.25f));
    EXPECT_EQ(grand->GetComponent<engine::Image>()->color.a, 1.0f);
    X::SetOpacityAll(root, 0.5f);
    EXPECT_FLOAT_EQ(X::GetOpacity(child), 0.5f);
    EXPECT_FLOAT_EQ(X::GetOpacity(grand), 1.0f);
    // Opacity is read from the image; -1 marks an object without one and cannot be confused with a
    // real value from 0 to 1.
    EXPECT_FLOAT_EQ(X::GetOpacity(Make("noImage")), -1.0f);
}

TEST_F(PanelTest, AlphaOfAMeshRendererOnlyObjectBlackensItsMaterial) {
    auto* o = Make("mesh");
    auto* mr = o->AddComponent<engine::MeshRenderer>();
    mr->SetSharedMaterial(std::make_shared<engine::Material>(nullptr));
    // Red is set first so that its loss shows: the setter takes the read colour, puts 0.5 in its
    // alpha and writes the whole result back.
    mr->material()->SetColor(kRed);
    X::SetAlphaAll(o, 0.5f);  // reads (0, 0, 0, 0): a material is never read
    EXPECT_EQ(mr->material()->color(), Color(0, 0, 0, 0.5f));
}

// Unlike the colour setter, which stops at the first kind it finds, the alpha setter changes both
// components, and each keeps its own red, green and blue.
TEST_F(PanelTest, AlphaChangesImageAndSpriteRendererAlike) {
    auto* o = Make("both");
    o->AddComponent<engine::Image>()->color = kRed;
    o->AddComponent<engine::SpriteRenderer>()->color = Color(0, 1, 0, 1);
    X::SetAlpha(o, 0.3f);
    EXPECT_EQ(o->GetComponent<engine::Image>()->color, Color(1, 0, 0, 0.3f));
    EXPECT_EQ(o->GetComponent<engine::SpriteRenderer>()->color, Color(0, 1, 0, 0.3f));
}

TEST_F(PanelTest, MeshColoursFollowTheCurrentVertexColours) {
    auto* o = Make("mesh");
    auto* mf = o->AddComponent<engine::MeshFilter>();
    auto mesh = mf->mesh();
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // The mesh has three vertices but no colours. The setter follows the existing colour list, so
    // an empty list gives it nothing to fill.
    X::SetBackMeshColor(o, kRed);
    EXPECT_TRUE(mf->mesh()->colors().empty()) << "no vertex colours stays without";
    // Three entries now exist, so the same call replaces all three with red.
    mesh->SetColors({Color::white, Color::white, Color::white});
    X::SetBackMeshColor(o, kRed);
    EXPECT_EQ(mf->mesh()->colors(), (std::vector<Color>{kRed, kRed, kRed}));
    X::SetBackMeshColors(o, {Color::white, kRed, Color::white});
    EXPECT_EQ(mf->mesh()->colors()[1], kRed);
    // A missing mesh filter is an error, while missing vertex colours are quietly accepted.
    EXPECT_THROW(X::SetBackMeshColor(Make("noFilter"), kRed), std::invalid_argument);
}

// ---- pictures and text ----

TEST_F(PanelTest, TexturesAndSprites) {
    auto tex = std::make_shared<engine::Texture2D>(8, 4);
    auto* raw = Make("raw");
    raw->AddComponent<engine::RawImage>();
    raw->AddComponent<engine::Image>();
    // With both kinds present the raw image takes the texture as it is, and no sprite is made for
    // the image.
    X::SetTexture(raw, tex);
    EXPECT_EQ(raw->GetComponent<engine::RawImage>()->texture, tex);
    EXPECT_EQ(raw->GetComponent<engine::Image>()->sprite(), nullptr);

    auto* pic = UiObject("pic");
    auto* img = pic->AddComponent<engine::Image>();
    // An image cannot show a texture directly, so a sprite covering it is made, 8 wide, with its
    // pivot at the corner.
    X::SetTexture(pic, tex);
    ASSERT_NE(img->sprite(), nullptr);
    EXPECT_EQ(img->sprite()->rect().width, 8);
    EXPECT_EQ(img->sprite()->pivot(), Vector2(0, 0));
    // A render texture is refused for an image, because the sprite is built from a 2D texture.
    EXPECT_THROW(X::SetTexture(pic, std::make_shared<engine::RenderTexture>(4, 4)), std::invalid_argument);

    auto sprite = engine::Sprite::Create(tex, {0, 0, 8, 4}, {0.5f, 0.5f});
    // The last argument asks for the rectangle to take the sprite's size, 8 by 4 here.
    X::SetSprite(pic, sprite, true);
    EXPECT_EQ(X::GetContentSize(pic), Vector2(8, 4)) << "native size";
    // An unrelated size is set first, so that a resize by the next call would be noticed.
    X::SetContentSize(pic, {50, 50});
    X::SetSpriteWithoutChangeSize(pic, sprite);
    EXPECT_EQ(X::GetContentSize(pic), Vector2(50, 50));
    auto* both = Make("both");
    both->AddComponent<engine::SpriteRenderer>();
    both->AddComponent<engine::Image>();
    // The sprite renderer again wins over the image, and the getter agrees with the setter here,
    // unlike the colour pair.
    X::SetSprite(both, sprite);
    EXPECT_EQ(both->GetComponent<engine::SpriteRenderer>()->sprite, sprite);
    EXPECT_EQ(both->GetComponent<engine::Image>()->sprite(), nullptr);
    EXPECT_EQ(X::GetSprite(both), sprite);
    EXPECT_EQ(X::GetSprite(Make("bare")), nullptr);
}

TEST_F(PanelTest, SetTextAnswersFixedHeights) {
    auto* ui = UiObject("ui");
    auto* text = ui->AddComponent<engine::Text>();
    // The width of the answer is measured from the text, but the height is a fixed number chosen
    // by the last argument: 30 for false, 35 for true.
    const Vector2 small = X::SetText(ui, "ab", false);
    EXPECT_EQ(text->text, "ab");
    EXPECT_EQ(small.y, 30);
    const Vector2 big = X::SetText(ui, "abcdef", true);
    EXPECT_EQ(big.y, 35);
    EXPECT_FLOAT_EQ(big.x, text->preferredWidth());
    EXPECT_GT(big.x, small.x);
    auto* mesh = Make("mesh");
    auto* tm = mesh->AddComponent<engine::TextMesh>();
    // A 3D text mesh answers in much smaller units and has fixed numbers of its own. Without any
    // text component the answer is zero.
    EXPECT_EQ(X::SetText(mesh, "3d"), Vector2(0.6f, 0.6f));
    EXPECT_EQ(tm->text, "3d");
    EXPECT_EQ(X::SetText(Make("bare"), "x"), Vector2(0, 0));

    // Takes the text component instead of its object, and writes the measured width into the
    // rectangle.
    X::SetTextPreferredWidth(text);
    EXPECT_FLOAT_EQ(X::GetContentSize(ui).x, text->preferredWidth());
    EXPECT_FLOAT_EQ(qorvi::Util::TextPanelExtend::GetPreferredWidth(text), text->preferredWidth());
    EXPECT_GT(qorvi::Util::TextPanelExtend::GetPreferredHeight(text), 0);
}

// ---- scale, rotation, visibility ----

TEST_F(PanelTest, ScaleWritesZOneAndMultipliesForSpriteRenderers) {
    auto* plain = Make("plain");
    // A depth of 7 is set first, to show that scaling does not keep it but writes 1.
    plain->GetTransform()->SetLocalScale({1, 1, 7});
    X::SetScale(plain, 2);
    EXPECT_EQ(plain->GetTransform()->LocalScale(), Vector3(2, 2, 1));
    auto* sprite = Make("sprite");
    sprite->AddComponent<engine::SpriteRenderer>();
    // With a sprite renderer the factor is multiplied by 100, so 2 becomes 200, and the pair (1,
    // 3) becomes 100 and 300.
    X::SetScale(sprite, 2);
    EXPECT_EQ(sprite->GetTransform()->LocalScale(), Vector3(200, 200, 1));
    X::SetScale(sprite, 1, 3);
    EXPECT_EQ(sprite->GetTransform()->LocalScale(), Vector3(100, 300, 1));
    X::SetScaleX(plain, 4);
    X::SetScaleY(plain, 5);
    EXPECT_EQ(plain->GetTransform()->LocalScale(), Vector3(4, 5, 1));
    EXPECT_EQ(X::GetScaleX(plain), 4);
    X::SetChildrenScale(sprite, 0.5f);  // no children: nothing
    auto* kid = Make("kid", plain);
    // Changes the children's own scale and leaves the parent at (4, 5, 1).
    X::SetChildrenScale(plain, 3);
    EXPECT_EQ(kid->GetTransform()->LocalScale(), Vector3(3, 3, 1));
    EXPECT_EQ(plain->GetTransform()->LocalScale(), Vector3(4, 5, 1));
    X::SetRotation(plain, 30);
    // A small tolerance is needed because the angle may pick up rounding on its way through the
    // transform.
    EXPECT_NEAR(X::GetRotation(plain), 30, 1e-3f);
}

// Runs a check inside a frame, where a destroyed object's memory is still there.
class InFrame : public engine::Component {
public:
    std::function<void()> check;
    // Runs the check once and then drops it, so a later frame cannot call a function whose
    // captured locals may be gone.
    void Update() override {
        if (check) check();
        check = nullptr;
    }
};

// Holds the rules shared by a null pointer and a destroyed object: the null test and the
// visibility setter accept them, the latter handing back its argument, while the other helpers
// throw.
void ExpectAbsent(SceneObject* o) {
    EXPECT_TRUE(X::IsNull(o));
    EXPECT_EQ(X::SetVisible(o, false), o);
    EXPECT_THROW(X::SetColor(o, kRed), std::invalid_argument);
    EXPECT_THROW(X::GetPosition(o), std::invalid_argument);
    EXPECT_THROW(X::GetChildrenCount(o), std::invalid_argument);
}

TEST_F(PanelTest, AbsentObjectsFailExceptForVisibilityAndNullTests) {
    ExpectAbsent(nullptr);
    bool checked = false;
    // The destroyed object is used inside the frame alone, since its pointer may not be touched
    // once the frame has ended.
    Make("runner")->AddComponent<InFrame>()->check = [&] {
        auto* gone = Make("gone");
        engine::Object::DestroyImmediate(gone);
        ExpectAbsent(gone);
        checked = true;
    };
    loop.Step(0.03f);
    // Without this flag the test would pass even if the component's update had never run.
    EXPECT_TRUE(checked);
    auto* live = Make("live");
    EXPECT_FALSE(X::IsNull(live));
    X::SetVisible(live, false);
    EXPECT_FALSE(X::IsVisible(live));
    auto* child = Make("child", live);
    // The child was created under a hidden parent; both are switched on before it is expected to
    // be visible.
    X::SetVisible(live, true);
    X::SetVisible(child, true);
    EXPECT_TRUE(X::IsVisible(child));
}

// ---- rectangles ----

TEST_F(PanelTest, PositionSettersTreatTheDepthDifferently) {
    auto* ui = UiObject("ui");
    auto* rt = dynamic_cast<engine::RectTransform*>(ui->GetTransform());
    rt->SetAnchoredPosition3D({1, 2, 3});
    // Setting x writes depth 0, so 3 is lost. Setting y keeps the depth, which is why the start
    // values are restored in between.
    X::SetPositionX(ui, 5);
    EXPECT_EQ(rt->anchoredPosition3D(), Vector3(5, 2, 0));
    rt->SetAnchoredPosition3D({1, 2, 3});
    X::SetPositionY(ui, 5);
    EXPECT_EQ(rt->anchoredPosition3D(), Vector3(1, 5, 3));
    X::SetPositionZ(ui, 9);
    EXPECT_EQ(rt->anchoredPosition3D(), Vector3(1, 5, 9));
    // The two-part form resets the depth to 0, the three-part form below writes the depth it is
    // given.
    X::SetPosition(ui, Vector2(7, 8));
    EXPECT_EQ(rt->anchoredPosition3D(), Vector3(7, 8, 0));
    X::SetPosition(ui, Vector3(1, 1, 1));
    EXPECT_EQ(X::GetPosition(ui), Vector2(1, 1));
    EXPECT_EQ(rt->anchoredPosition3D().z, 1);

    X::SetPivot(ui, {0, 1});
    // Both anchors move to the same point, which leaves the size independent of the parent, so the
    // content and rectangle sizes below agree.
    X::SetAnchorsPoint(ui, {0.25f, 0.75f});
    EXPECT_EQ(X::GetAnchorPoint(ui), Vector2(0, 1)) << "the pivot, not the anchors";
    EXPECT_EQ(rt->anchorMin(), Vector2(0.25f, 0.75f));
    EXPECT_EQ(rt->anchorMax(), Vector2(0.25f, 0.75f));
    X::SetContentSize(ui, {40, 30});
    X::SetContentSizeX(ui, 60);
    EXPECT_EQ(X::GetContentSize(ui), Vector2(60, 30));
    EXPECT_EQ(X::GetContentRectSize(ui), Vector2(60, 30));

    auto* plain = Make("plain");
    plain->GetTransform()->SetLocalPosition({4, 4, 4});
    // A plain transform has no anchored position. The setter leaves it alone and the getters
    // answer zero, in contrast to the offset helpers, which throw.
    X::SetPosition(plain, Vector2(1, 1));
    EXPECT_EQ(plain->GetTransform()->LocalPosition(), Vector3(4, 4, 4)) << "no rectangle: nothing";
    EXPECT_EQ(X::GetPosition(plain), Vector2(0, 0));
    EXPECT_EQ(X::GetContentRectSize(plain), Vector2(0, 0));
}

TEST_F(PanelTest, OffsetsComeBackWithTheStoredSigns) {
    auto* parent = UiObject("parent");
    X::SetContentSize(parent, {200, 100});
    auto* ui = UiObject("ui", parent);
    // The arguments are top, left, bottom and right. Top and right are stored negated, and the
    // getter returns them as stored: 10, 20, 30, 40 come back as -10, 20, 30, -40.
    X::SetPositionOffset(ui, 10, 20, 30, 40);
    const engine::Vector4 o = X::GetPositionOffset(ui);
    EXPECT_EQ(o, engine::Vector4(-10, 20, 30, -40));
    // The single setters follow the same signs. Top 1, right 2, bottom 3 and left 4 read back in
    // the order top, left, bottom, right as -1, 4, 3, -2.
    X::SetPositionOffsetTop(ui, 1);
    X::SetPositionOffsetRight(ui, 2);
    X::SetPositionOffsetBottom(ui, 3);
    X::SetPositionOffsetLeft(ui, 4);
    EXPECT_EQ(X::GetPositionOffset(ui), engine::Vector4(-1, 4, 3, -2));
    auto* plain = Make("plain");
    EXPECT_THROW(X::SetPositionOffset(plain, 1, 2, 3, 4), std::invalid_argument);
    EXPECT_THROW(X::GetPositionOffset(plain), std::invalid_argument);
    EXPECT_THROW(X::SetPositionOffsetTop(plain, 1), std::invalid_argument);
}

TEST_F(PanelTest, ScreenPositionUsesTheMainCamera) {
    auto* o = Make("o");
    // Has to run before a camera is created, because it checks the failure when no main camera can
    // be found.
    EXPECT_THROW(X::GetScreenPosition(o), std::runtime_error);
    auto* cam = Make("cam");
    // The camera is found by this tag, not by its name.
    cam->SetTag("MainCamera");
    auto* c = cam->AddComponent<engine::Camera>();
    o->GetTransform()->SetPosition({0, 0, 10});
    // The expected point comes from the same camera, so the test does not depend on the screen
    // size. The helper drops the depth.
    const Vector3 expected = c->WorldToScreenPoint({0, 0, 10});
    EXPECT_EQ(X::GetScreenPosition(o), Vector2(expected.x, expected.y));
}

// ---- hierarchy ----

TEST_F(PanelTest, AddChildKeepsTheChildsLocalValues) {
    auto* parent = UiObject("parent");
    // A scaled and turned parent makes the difference visible: keeping the child's world placement
    // would force its local values to change.
    parent->GetTransform()->SetLocalScale({2, 2, 2});
    parent->GetTransform()->SetLocalEulerAngles({0, 0, 45});
    auto* child = UiObject("child");
    auto* rt = dynamic_cast<engine::RectTransform*>(child->GetTransform());
    rt->SetAnchoredPosition3D({10, 20, 5});
    rt->SetSizeDelta({30, 40});
    child->GetTransform()->SetLocalEulerAngles({0, 0, 10});
    child->GetTransform()->SetLocalScale({0.5f, 0.5f, 1});
    EXPECT_EQ(X::AddChild(parent, child), parent);
    EXPECT_EQ(X::GetParent(child), parent);
    // The transform is fetched again, so the check looks at what the child has after the move.
    auto* after = dynamic_cast<engine::RectTransform*>(child->GetTransform());
    EXPECT_EQ(after->anchoredPosition3D(), Vector3(10, 20, 5));
    EXPECT_EQ(after->sizeDelta(), Vector2(30, 40));
    EXPECT_NEAR(child->GetTransform()->LocalEulerAngles().z, 10, 1e-3f);
    EXPECT_EQ(child->GetTransform()->LocalScale(), Vector3(0.5f, 0.5f, 1));

    auto* moved = Make("moved");
    moved->GetTransform()->SetLocalPosition({1, 2, 3});
    X::SetParent(moved, parent);
    EXPECT_EQ(moved->GetTransform()->LocalPosition(), Vector3(1, 2, 3)) << "world position not kept";
    EXPECT_EQ(X::GetChildrenCount(parent), 2);
    // Children are listed in sibling order, which here is the order they were attached.
    EXPECT_EQ(X::GetChildrens(parent), (std::vector<SceneObject*>{child, moved}));
    EXPECT_EQ(X::GetParent(parent), nullptr);
    EXPECT_EQ(X::GetChildByName(parent, "moved"), moved);
    EXPECT_EQ(X::GetChildByName(parent, "none"), nullptr);
}

TEST_F(PanelTest, RemovalRespectsTheVetoHook) {
    auto* list = Make("list");
    auto* first = Make("first", list);
    Make("second", list);
    Make("third", list);
    // Returning false refuses the removal. Here the first child alone is refused.
    X::OnRevemoFromParentHandle = [&](SceneObject* o) { return o != first; };
    X::RemoveAllChildren(list);
    EXPECT_EQ(X::GetChildrenCount(list), 3) << "every pass meets the refused first child";
    // The third child may go, because removal by name asks about that child and does not get stuck
    // on the first.
    X::RemoveChildByName(list, "third");
    EXPECT_EQ(X::GetChildrenCount(list), 2);
    X::OnRevemoFromParentHandle = nullptr;
    X::RemoveAllChildren(list);
    EXPECT_EQ(X::GetChildrenCount(list), 0);
}

TEST_F(PanelTest, RemoveByNameTakesTheFirstAndByTagTakesEveryOne) {
    auto* list = Make("list");
    auto* a = Make("item", list);
    auto* b = Make("item", list);
    for (int i = 0; i < 4; ++i) Make("tagged", list)->SetTag("Row");
    // Handles turn false once their object is destroyed, so they can be tested afterwards, where
    // the raw pointer to the removed child could not be used.
    engine::Handle<SceneObject> ha = a, hb = b;
    // Two children share the name; the first in sibling order goes and the second stays.
    X::RemoveChildByName(list, "item");
    EXPECT_FALSE(ha);
    EXPECT_TRUE(hb);
    X::RemoveChildByTag(list, "Row");  // removal shifts the siblings; the snapshot keeps the walk right
    EXPECT_EQ(X::GetChildrens(list), (std::vector<SceneObject*>{b}));
}

// ---- components ----

class Marker : public engine::Component {};

TEST_F(PanelTest, ComponentsByChildPathByKnownNameOrRegistry) {
    engine::ComponentTypes::Register<Marker>("Marker");
    auto* panel = UiObject("panel");
    // The inner call runs first, giving the path panel, list, row. Lookups below start from the
    // panel and leave its name out.
    auto* row = UiObject("row", UiObject("list", panel));
    auto* img = row->AddComponent<engine::Image>();
    auto* marker = row->AddComponent<Marker>();
    EXPECT_EQ(X::GetComponentByChildPath(panel, "list/row", "Image"), img);
    EXPECT_EQ(X::GetComponentByChildPath(panel, "list/row", "RectTransform"), row->GetTransform());
    // A known type that the object lacks gives null, as does an unknown type name further down,
    // but the unknown name is also logged.
    EXPECT_EQ(X::GetComponentByChildPath(panel, "list/row", "Text"), nullptr);
    EXPECT_EQ(X::GetComponentByChildPath(panel, "list/row", "Marker"), marker);
    EXPECT_EQ(X::GetChildComponentByName<Marker>(panel, "list/row"), marker);
    engine::LogCapture log;
    EXPECT_EQ(X::GetComponentByChildPath(panel, "list/row", "Gizmo"), nullptr);
    EXPECT_TRUE(log.Contains("Gizmo : 组件未找到"));
    // The earlier message is removed so that the count below covers the failed path alone, which
    // must log exactly one error.
    log.Clear();
    EXPECT_EQ(X::GetComponentByChildPath(panel, "list/nothing", "Image"), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
}

TEST_F(PanelTest, GetOrAddComponentSwitchesItOn) {
    auto* o = Make("o");
    auto* m = o->AddComponent<Marker>();
    // Switched off first, so the test shows that an existing component is reused and enabled
    // rather than joined by a second one.
    m->SetEnabled(false);
    EXPECT_EQ(X::GetOrAddComponent<Marker>(o), m);
    EXPECT_TRUE(m->Enabled());
    auto* fresh = Make("fresh");
    EXPECT_NE(X::GetOrAddComponent<Marker>(fresh), nullptr);
}

TEST_F(PanelTest, HorizontalScrolling) {
    auto* view = UiObject("view");
    auto* sr = view->AddComponent<engine::ScrollRect>();
    // The scroll view exists but has no horizontal bar yet, and both helpers need the bar, so they
    // throw.
    EXPECT_THROW(X::SetScrollHorizontalEnable(view, false), std::invalid_argument);
    EXPECT_THROW(X::GetScrollHorizontalValue(view), std::invalid_argument);
    auto* bar = UiObject("bar", view)->AddComponent<engine::Scrollbar>();
    sr->SetHorizontalScrollbar(bar);
    // One call switches off both scrolling in the view and the bar's response to input. The value
    // can still be set from code afterwards.
    X::SetScrollHorizontalEnable(view, false);
    EXPECT_FALSE(sr->horizontal);
    EXPECT_FALSE(bar->interactable());
    X::SetScrollHorizontalValue(view, 0.75f);
    EXPECT_FLOAT_EQ(X::GetScrollHorizontalValue(view), 0.75f);
    // Without a scroll view the getter answers 0 instead of throwing, unlike a view without a bar.
    EXPECT_EQ(X::GetScrollHorizontalValue(Make("noView")), 0.0f);
}

TEST_F(PanelTest, TransformSearchGoesDepthFirstWithADirectLookUpAtEachLevel) {
    auto* root = Make("root");
    // This target lies three levels down in the first branch, the other two levels down in the
    // second. The first branch is searched to its end before the second is entered, so the deeper
    // one is found.
    auto* deep = Make("target", Make("a1", Make("a", root)));
    Make("target", Make("b", root));
    using T = qorvi::Util::TransformPanelExtend;
    EXPECT_EQ(T::GetChildByName(root->GetTransform(), "target"), deep->GetTransform());
    // The direct look-up accepts a path with slashes, so a grandchild can be named from the root.
    EXPECT_EQ(T::GetChildByName(root->GetTransform(), "a/a1"), deep->Parent()->GetTransform());
    EXPECT_EQ(T::GetChildByName(root->GetTransform(), "none"), nullptr);
    EXPECT_TRUE(T::IsNull(nullptr));
    EXPECT_FALSE(T::IsNull(root->GetTransform()));
}

}  // namespace
