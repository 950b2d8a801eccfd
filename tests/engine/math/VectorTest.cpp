#include <gtest/gtest.h>

#include "engine/math/Vector3.h"
#include "engine/math/Vector2.h"

using engine::Vector2;
using engine::Vector3;

TEST(Vector3, CrossFollowsLeftHandedAxes) {
    EXPECT_EQ(Vector3::Cross(Vector3::Up(), Vector3::Forward()), Vector3::Right());
    EXPECT_EQ(Vector3::Cross(Vector3::Forward(), Vector3::Right()), Vector3::Up());
    EXPECT_EQ(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
}
