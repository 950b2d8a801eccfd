/*
 * Defines the camera's movement states and registers each with the reflection macro by name.
 */
#pragma once
// The touch camera's flights.
#include "foundation/Reflection.h"

enum class CameraMoveState {
    CameraMoveState_None = 0,
    CameraMoveState_ToBig = 1,
    CameraMoveState_ToSmall = 2,
};
GS_ENUM(CameraMoveState, "CameraMoveState", CameraMoveState_None, CameraMoveState_ToBig, CameraMoveState_ToSmall)
