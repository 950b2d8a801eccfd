/*
 * Checks the arithmetic that ties anchors, pivot, offsets, size, local position and world corners
 * together, and how the canvas scale enters into it. Rectangles are placed in canvas units, while
 * corners and screen rectangles come out in pixels on an overlay canvas, so expected corners are
 * canvas values times the scale factor. Setters are checked by reading back a different property
 * from the one written. The last test puts a camera between the canvas and the screen.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransformUtility.h"

namespace uitest {
namespace {

using RectTransforms = UiFixture;

TEST_F(RectTransforms, CornersOfAnAnchoredRectangleOnAScaledCanvas) {
    // 1920 x 1080 screen, 960 x 540 reference: scale 2, canvas 960 x 540 units.
    Canvas* canvas = MakeCanvas({960, 540});
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    ExpectNear(canvas->rectTransform()->size(), {960, 540});
    // Top-right anchored, pivot at its own top-right, 10 units in from both edges.
    auto* rt = MakeRect("Box", canvas->GetTransform(), {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 100});
    // Canvas units count double on screen: the 10 unit gap becomes 20 pixels and the 200 x 100 box
    // 400 x 200.
    auto w = rt->WorldCorners();
    ExpectNear(w[0], {1920 - 20 - 400, 1080 - 20 - 200, 0});  // bottom-left
    ExpectNear(w[1], {1920 - 20 - 400, 1080 - 20, 0});        // top-left
    ExpectNear(w[2], {1920 - 20, 1080 - 20, 0});              // top-right
    ExpectNear(w[3], {1920 - 20, 1080 - 20 - 200, 0});        // bottom-right
    Rect s = rt->ScreenRect();
    // 1920 - 20 - 400 = 1500 from the left and 1080 - 20 - 200 = 860 from the bottom.
    EXPECT_FLOAT_EQ(s.x, 1500);
    EXPECT_FLOAT_EQ(s.y, 860);
    EXPECT_FLOAT_EQ(s.width, 400);
    EXPECT_FLOAT_EQ(s.height, 200);
}

TEST_F(RectTransforms, MatchingHeightScalesByTheHeightRatio) {
    Screen::SetResolution(2400, 1080);
    Canvas* canvas = MakeCanvas({1920, 1080}, 1.0f);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.0f);
    // With the match at 1 only the height counts: 1080 / 1080 = 1, and the extra screen width
    // shows up as a wider canvas.
    ExpectNear(canvas->rectTransform()->size(), {2400, 1080});
    Canvas* half = MakeCanvas({1200, 1080}, 0.5f, "Half");
    // Width ratio 2, height ratio 1: half-way in log space is sqrt(2).
    EXPECT_NEAR(half->scaleFactor(), 1.41421f, 1e-4f);
}

TEST_F(RectTransforms, StretchedChildFollowsItsParentsSize) {
    Canvas* canvas = MakeCanvas({1920, 1080});
    auto* panel = MakeRect("Panel", canvas->GetTransform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    panel->SetOffsetMin({10, 20});
    panel->SetOffsetMax({-30, -40});
    // Under stretched anchors the offsets are insets from the parent's edges, the upper ones
    // negative: 10 + 30 are lost in width and 20 + 40 in height.
    ExpectNear(panel->size(), {1920 - 40, 1080 - 60});
    ExpectNear(panel->offsetMin(), {10, 20});
    ExpectNear(panel->offsetMax(), {-30, -40});
    auto* child = MakeRect("Child", panel, {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {-10, 50});
    // Stretched in width only: 1880 - 10 = 1870, which leaves 5 on either side. Its left edge is
    // therefore at 10 + 5 = 15 and its bottom at 20 + 5 = 25.
    ExpectNear(child->size(), {1870, 50});
    ExpectNear(child->WorldCorners()[0], {15, 25, 0});
    // Screen grows: the canvas, the panel and the child follow.
    Screen::SetResolution(3840, 2160);
    // Places the canvases again at once, without running a frame.
    Canvas::ForceUpdateCanvases();
    ExpectNear(panel->size(), {1920 - 40, 1080 - 60});  // canvas units unchanged (scale 2)
    ExpectNear(child->WorldCorners()[0], {30, 50, 0});
}

TEST_F(RectTransforms, SizeAndEdgeSetters) {
    Canvas* canvas = MakeCanvas({1920, 1080});
    auto* rt = MakeRect("R", canvas->GetTransform(), {0.25f, 0}, {0.75f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
    // The size delta is relative to the anchor span, here half of 1920, so a width of 100 is
    // stored as -860.
    EXPECT_FLOAT_EQ(rt->sizeDelta().x, 100 - 960);
    EXPECT_FLOAT_EQ(rt->rect().width, 100);
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 10, 50);
    // Setting an inset pulls both anchors of that axis onto the named edge, so the height no
    // longer follows the parent's.
    EXPECT_FLOAT_EQ(rt->anchorMin().y, 1);
    EXPECT_FLOAT_EQ(rt->anchorMax().y, 1);
    auto c = rt->WorldCorners();
    EXPECT_FLOAT_EQ(c[1].y, 1080 - 10);  // top edge 10 below the canvas top
    EXPECT_FLOAT_EQ(c[0].y, 1080 - 60);
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 5, 40);
    // The corners are read again because the ones held are from before the left edge was set.
    c = rt->WorldCorners();
    EXPECT_FLOAT_EQ(c[0].x, 5);
    EXPECT_FLOAT_EQ(c[3].x, 45);
}

TEST_F(RectTransforms, LocalPositionAndAnchoredPositionStayInStep) {
    Canvas* canvas = MakeCanvas({1920, 1080});
    auto* rt = MakeRect("R", canvas->GetTransform(), {0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 50}, {10, 10});
    // Parent pivot is its centre: anchor (0,0) is at (-960, -540) locally.
    ExpectNear(rt->LocalPosition(), {-860, -490, 0});
    rt->SetLocalPosition({0, 0, 7});
    // The centre of the parent is (960, 540) away from the anchor in its lower left corner. z has
    // no anchor and passes through unchanged.
    ExpectNear(rt->anchoredPosition(), {960, 540});
    ExpectNear(rt->anchoredPosition3D(), {960, 540, 7});
    rt->SetAnchoredPosition3D({1, 2, 3});
    // 1 - 960 = -959 and 2 - 540 = -538.
    ExpectNear(rt->LocalPosition(), {-959, -538, 3});
}

TEST_F(RectTransforms, ReparentingKeepsTheWorldPlaceOrTheAnchoredValues) {
    Canvas* canvas = MakeCanvas({1920, 1080});
    auto* a = MakeRect("A", canvas->GetTransform(), {-200, 0}, {300, 300});
    auto* b = MakeRect("B", canvas->GetTransform(), {200, 0}, {300, 300});
    auto* item = MakeRect("Item", a, {10, 10}, {20, 20});
    const Vector3 world = item->Position();
    item->SetParent(b, true);
    ExpectNear(item->Position(), world);
    // The item is at x = 960 - 200 + 10 = 770 and its new parent's centre at 1160, so staying in
    // place needs an anchored x of 770 - 1160 = -390.
    ExpectNear(item->anchoredPosition(), {-390, 10});
    item->SetParent(a, false);
    ExpectNear(item->anchoredPosition(), {-390, 10});
    // Without keeping the world place the anchored values stay and the item moves with its parent,
    // to x = 370.
    ExpectNear(item->Position(), {960 - 200 - 390, 540 + 10, 0});
}

TEST_F(RectTransforms, CameraCanvasCornersProjectToTheScreen) {
    SceneObject* camObj = SceneObject::Create("Cam");
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5;
    camObj->GetTransform()->SetPosition({0, 0, -10});
    Canvas* canvas = MakeCanvas({1920, 1080});
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    canvas->planeDistance = 10;
    // Applies the new mode, camera and distance now, since the corners below are read without a
    // frame in between.
    canvas->Refresh();
    auto* rt = MakeRect("Box", canvas->GetTransform(), {0, 0}, {0, 0}, {0, 0}, {100, 200}, {300, 400});
    Rect s = rt->ScreenRect();
    // The camera shows 10 world units over 1080 pixels, so the corners are small world values that
    // must be projected to give pixels again. The tolerance allows for rounding on the way.
    EXPECT_NEAR(s.x, 100, 0.05f);
    EXPECT_NEAR(s.y, 200, 0.05f);
    EXPECT_NEAR(s.width, 300, 0.05f);
    EXPECT_NEAR(s.height, 400, 0.05f);
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {150, 250}, cam));
    // The left edge is at 100, so 99 is just outside.
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {99, 250}, cam));
}

}  // namespace
}  // namespace uitest
