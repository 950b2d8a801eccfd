#pragma once
// A window of the application's own log lines, for diagnosis on a device
// without a debugger: every line the log reports while the component is
// on, coloured by its type, repeated lines optionally hidden. Two buttons
// open and close the window; it starts off the screen. Drawn with the
// immediate-mode GUI. Lines logged on other threads reach the list on the
// main thread's next frame; the list itself is main-thread only.
#include <map>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/ui/GUI.h"
#include "foundation/LogType.h"

class TestConsole : public engine::GuiBehaviour {
public:
    struct Log {
        std::string message;
        std::string stackTrace;
        LogType type = LogType::Log;
    };

    bool restrictLogCount = false;
    int maxLogs = 1000;
    std::vector<Log> logs;
    engine::Vector2 scrollPosition;
    bool visible = false;
    bool collapse = false;

    static const std::map<LogType, engine::Color> logTypeColors;
    static constexpr const char* windowTitle = "Console";
    static constexpr int margin = 20;
    static inline const engine::GUIContent clearLabel{"Clear", "Clear the contents of the console."};
    static inline const engine::GUIContent collapseLabel{"Collapse", "Hide repeated messages."};
    static constexpr int windowId = 123456;

    engine::Rect titleBarRect{0, 0, 10000, 20};
    engine::Rect windowRect{-100, -100, -500, -500};

    void HandleLog(const std::string& message, const std::string& stackTrace, LogType type);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override { visible = true; }
    void OnGUI() override;

private:
    void TrimExcessLogs();
    void DrawConsoleWindow(int windowID);
    void DrawLogsList();
    void DrawToolbar();

    int sink_ = -1;
};
