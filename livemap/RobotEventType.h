#pragma once
// Application events on the event bus ("RobotEventType_<member>").
#include "foundation/Reflection.h"

enum class RobotEventType {
    AudioCall_HandleResponse = 4,
    OnCloseGlobalCarStateChangeEvent = 8,
    OnBrakeStartEvent = 11,
};
GS_ENUM(RobotEventType, "RobotEventType", AudioCall_HandleResponse, OnCloseGlobalCarStateChangeEvent, OnBrakeStartEvent)
