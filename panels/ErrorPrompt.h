#pragma once
// Marks the spoken-prompt template; the prompt itself is reached through
// SetMessageToText, not through this component.
#include "engine/core/Component.h"

class ErrorPrompt : public engine::Component {};
