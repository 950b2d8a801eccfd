/*
 * Checks the edge rules of the 2D Rect and the 3D Bounds with small whole-number boxes.
 */
#include <gtest/gtest.h>

#include "engine/math/Bounds.h"
#include "engine/math/Rect.h"

using engine::Bounds;
using engine::Ray;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;

TEST(Rect, EdgesCentreAndContains) {
    Rect r{10, 20, 30, 40};
    EXPECT_EQ(r.xMin(), 10);
    EXPECT_EQ(r.yMax(), 60);
    EXPECT_EQ(r.center(), (Vector2{25, 40}));
    struct Case { Vector2 p; bool in; };
    // The low edges belong to the rectangle and the high ones do not, so x = 40 is outside.
    const Case cases[] = {{{10, 20}, true}, {{39.9f, 59.9f}, true}, {{40, 30}, false}, {{9.9f, 30}, false}};
    for (const auto& c : cases) EXPECT_EQ(r.Contains(c.p), c.in) << c.p.x << "," << c.p.y;
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), (Rect{1, 2, 3, 4}));
    // A negative size reaches back from the corner: this one spans 5 to 10 on both axes.
    Rect neg{10, 10, -5, -5};
    EXPECT_TRUE(neg.Contains({7, 7}));
    // Moving the left edge keeps the right one at 40, so the width grows from 30 to 40.
    r.SetXMin(0);
    EXPECT_EQ(r.width, 40);
    EXPECT_EQ(r.xMax(), 40);
}

TEST(Rect, Overlaps) {
    Rect a{0, 0, 10, 10};
    EXPECT_TRUE(a.Overlaps({5, 5, 10, 10}));
    EXPECT_FALSE(a.Overlaps({10, 0, 5, 5}));  // touching edges do not overlap
    EXPECT_FALSE(a.Overlaps({0, 20, 5, 5}));
}

TEST(Bounds, EncapsulateAndRay) {
    Bounds b({0, 0, 0}, {2, 2, 2});
    b.Encapsulate(Vector3{3, 0, 0});
    EXPECT_EQ(b.min(), (Vector3{-1, -1, -1}));
    EXPECT_EQ(b.max(), (Vector3{3, 1, 1}));
    float d = -1;
    ASSERT_TRUE(b.IntersectRay(Ray({-5, 0, 0}, {1, 0, 0}), d));
    EXPECT_NEAR(d, 4, 1e-5f);
    EXPECT_FALSE(b.IntersectRay(Ray({-5, 5, 0}, {1, 0, 0})));
    EXPECT_FALSE(b.IntersectRay(Ray({-5, 0, 0}, {-1, 0, 0})));
    // This box starts at x = 3, just where b ends: touching counts here, unlike in Rect.
    EXPECT_TRUE(b.Intersects(Bounds({3.5f, 0, 0}, {1, 1, 1})));
    EXPECT_FALSE(b.Intersects(Bounds({5, 0, 0}, {1, 1, 1})));
}
