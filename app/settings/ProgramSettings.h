#pragma once
// The program's one settings table: every key groundscreen reads, with its
// default and meaning. See ProgramSettings.cpp for how to add a key.
#include <string>
#include <string_view>

#include "engine/app/SettingsTable.h"

namespace groundscreen {

const engine::SettingsTable& ProgramSettings();

// The release, from the build's project version.
std::string_view ProgramVersion();

// ws:// or wss:// of an http(s) service base, with the socket's "/ws" path.
std::string WebSocketUrlFor(const std::string& serviceBase);

}  // namespace groundscreen
