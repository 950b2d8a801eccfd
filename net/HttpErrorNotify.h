#pragma once
// Failure kind of the typed requests.
#include "foundation/Reflection.h"

enum class HttpErrorNotify : int { None = 0, NoInternet = 1, ServerError = 2 };
GS_ENUM(HttpErrorNotify, "HttpErrorNotify", None, NoInternet, ServerError)
