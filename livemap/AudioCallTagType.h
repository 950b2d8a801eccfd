#pragma once
// Who a call is tagged with; two names for 0.
enum class AudioCallTagType : int { None = 0, Cocah = 0, Student = 1 };
