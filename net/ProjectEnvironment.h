/*
 * Numbers the two server environments and registers their names for reflection.
 */
#pragma once
#include "foundation/Reflection.h"

enum class ProjectEnvironment : int { Formal = 0, Testing = 1 };
GS_ENUM(ProjectEnvironment, "ProjectEnvironment", Formal, Testing)
