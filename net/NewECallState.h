/*
 * Gives each call state a fixed number and registers it under its own spelling, so the enum and
 * the GS_ENUM list must change together.
 */
#pragma once
// Call state between the screen and a device.
#include "foundation/Reflection.h"

enum class NewECallState : int {
    none = 0,
    call = 1,
    JQRReject = 2,
    NotConnected = 3,
    JQRBusy = 4,
    JQRAnser = 5,
    AlreadyAnswer = 6,
    JQRHangup = 7,
    Hangup = 8,
    JQRComing = 9,
    Reject = 10,
    Answer = 11,
};
GS_ENUM(NewECallState, "NewECallState", none, call, JQRReject, NotConnected, JQRBusy, JQRAnser, AlreadyAnswer,
        JQRHangup, Hangup, JQRComing, Reject, Answer)
