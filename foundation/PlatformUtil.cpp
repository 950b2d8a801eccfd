/*
 * Answers platform questions by asking the engine on each call, with nothing cached. The one piece
 * of state is the quit callback, which SetQuitFlagSource stores and IsAndroid consults.
 */
#include "foundation/PlatformUtil.h"

#include "engine/app/Application.h"
#include "engine/app/SystemInfo.h"

namespace qorvi::Util {
namespace {

using engine::RuntimePlatform;

// The function-local static is constructed on first call, so the setter works even during another
// unit's static initialisation.
std::function<bool()>& QuitFlag() {
    static std::function<bool()> source;
    return source;
}

bool Is(RuntimePlatform p) { return engine::Application::platform() == p; }

}  // namespace

void PlatformUtil::SetQuitFlagSource(std::function<bool()> source) { QuitFlag() = std::move(source); }

bool PlatformUtil::IsAndroid() {
    const auto& quit = QuitFlag();
    // The emptiness test must come first, since calling an empty std::function throws.
    if (quit && quit()) return false;
    return Is(RuntimePlatform::Android);
}

bool PlatformUtil::IsRobot() { return Is(RuntimePlatform::Android); }

bool PlatformUtil::IsEditorAndroid() {
    (void)IsEditor();
    return false;
}

bool PlatformUtil::IsEditor() { return Is(RuntimePlatform::WindowsEditor) || Is(RuntimePlatform::OSXEditor); }
bool PlatformUtil::IsWindows() { return Is(RuntimePlatform::WindowsEditor) || Is(RuntimePlatform::WindowsPlayer); }
bool PlatformUtil::IsWindowsPlayer() { return Is(RuntimePlatform::WindowsPlayer); }
bool PlatformUtil::IsWindowsEditor() { return Is(RuntimePlatform::WindowsEditor); }
// The Mac editor counts as iOS here and also as macOS below, so callers cannot treat the two as
// exclusive.
bool PlatformUtil::IsIos() { return Is(RuntimePlatform::IPhonePlayer) || Is(RuntimePlatform::OSXEditor); }
bool PlatformUtil::IsMacOs() { return Is(RuntimePlatform::OSXPlayer) || Is(RuntimePlatform::OSXEditor); }

bool PlatformUtil::IsiPhoneX() {
    std::string model = engine::SystemInfo::deviceModel();
    return model == "iPhone10,3" || model == "iPhone10,6";
}

}  // namespace qorvi::Util
