/*
 * Numbers the host calls 1 to 10, matching the envelope's "01" to "10"; Null lies outside that
 * range.
 */
#pragma once
// The call numbers of the iOS host envelope.
#include "foundation/Reflection.h"

enum class Method_IOS {
    Null = 0,
    PlayVideo = 1,
    SwitchAudio = 2,
    AdjustVolume = 3,
    GoBack = 4,
    DataBuriedPoint = 5,
    Exit = 6,
    RealTimeVehicleInfo = 7,
    GetStartTime = 8,
    CreateRoomConfigInfo = 9,
    OnHangUp = 10,
};
// A new enumerator must be listed here too, or reflection lacks its name.
GS_ENUM(Method_IOS, "Method_IOS", Null, PlayVideo, SwitchAudio, AdjustVolume, GoBack, DataBuriedPoint, Exit,
        RealTimeVehicleInfo, GetStartTime, CreateRoomConfigInfo, OnHangUp)
