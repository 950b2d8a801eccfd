#pragma once
// Puts the process-wide session state a start-up leaves behind (coach,
// school, roster, site data, view, receivers) back to a fresh start's, so one
// test's run never leaks into the next: the screen assembly's own reset.
#include "app/scene/ScreenAssembly.h"

namespace testsupport {

inline void ResetSessionState() { groundscreen::ScreenAssembly::ResetSession(); }

}  // namespace testsupport
