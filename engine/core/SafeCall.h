#pragma once
// Runs one callback of an object; a throw is logged with the object's name
// and does not stop the frame.
#include <exception>
#include <string>

#include "engine/app/Log.h"
#include "engine/core/Object.h"

namespace engine {

template <class F>
void SafeCall(const Object* who, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " failed on \"" + (who ? who->Name() : std::string()) + "\": " + e.what());
    } catch (...) {
        Log::Error(std::string(what) + " failed on \"" + (who ? who->Name() : std::string()) + "\"");
    }
}

}  // namespace engine
