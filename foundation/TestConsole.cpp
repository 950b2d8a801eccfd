/*
 * Collects log lines into a list and draws them in an immediate-mode window that the user can
 * drag. OnEnable registers a sink whose lines reach HandleLog, directly on the main thread or
 * through a post from other threads; HandleLog appends and trims. OnGUI draws the two buttons and
 * then the window, whose callback draws the list and the toolbar. The list is touched from the
 * main thread only, so it has no lock.
 */
#include "foundation/TestConsole.h"

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/core/Handle.h"
#include "engine/core/MainThread.h"

namespace {

// Levels other than Error and Warning become Log, so lines arriving through the sink are never
// typed Assert or Exception.
LogType TypeOf(engine::LogLevel level) {
    switch (level) {
        case engine::LogLevel::Error: return LogType::Error;
        case engine::LogLevel::Warning: return LogType::Warning;
        default: return LogType::Log;
    }
}

}  // namespace

const std::map<LogType, engine::Color> TestConsole::logTypeColors{
    {LogType::Assert, engine::Color(1, 1, 1, 1)},
    {LogType::Error, engine::Color(1, 0, 0, 1)},
    {LogType::Exception, engine::Color(1, 0, 0, 1)},
    {LogType::Log, engine::Color(1, 1, 1, 1)},
    {LogType::Warning, engine::Color(1, 0.9215686f, 0.01568628f, 1)},
};

void TestConsole::OnEnable() {
    engine::GuiBehaviour::OnEnable();
    // A sink is already registered; adding another would list each line twice.
    if (sink_ >= 0) return;
    // Sinks run on the logging thread under the log's lock: append here on
    // the main thread, hand other threads' lines over to it.
    sink_ = engine::Log::AddSink([self = engine::Weak(this)](engine::LogLevel level, const std::string& text) {
        const LogType type = TypeOf(level);
        if (engine::MainThread::IsMainThread()) {
            if (auto* console = self.Get()) console->HandleLog(text, "", type);
            return;
        }
        // The weak handle covers a console destroyed before the post runs, and the sink_ test
        // drops lines that arrive after OnDisable.
        engine::MainThread::Post([self, text, type] {
            if (auto* console = self.Get(); console && console->sink_ >= 0) console->HandleLog(text, "", type);
        });
    });
}

void TestConsole::OnDisable() {
    if (sink_ >= 0) engine::Log::RemoveSink(sink_);
    sink_ = -1;
    engine::GuiBehaviour::OnDisable();
}

void TestConsole::HandleLog(const std::string& message, const std::string& stackTrace, LogType type) {
    logs.push_back(Log{message, stackTrace, type});
    TrimExcessLogs();
}

void TestConsole::TrimExcessLogs() {
    // A negative maxLogs means no limit, and must be ruled out before the cast to an unsigned
    // size.
    if (!restrictLogCount || maxLogs < 0) return;
    const auto limit = static_cast<std::size_t>(maxLogs);
    // Drops the oldest lines from the front: with 1003 lines and a limit of 1000, the first three
    // go.
    if (logs.size() > limit) logs.erase(logs.begin(), logs.begin() + static_cast<std::ptrdiff_t>(logs.size() - limit));
}

void TestConsole::OnGUI() {
    using engine::GUILayout;
    if (GUILayout::Button("打开日志", {GUILayout::Width(100), GUILayout::Height(50)}))
        windowRect = engine::Rect(margin, margin, static_cast<float>(engine::Screen::width() - 2 * margin),
                                  static_cast<float>(engine::Screen::height() - 2 * margin));
    if (GUILayout::Button("关闭日志", {GUILayout::Width(100), GUILayout::Height(50)}))
        windowRect = engine::Rect(-100, -100, -500, -500);
    if (!visible) return;
    // The returned rectangle is kept so that a drag carries over to the next draw.
    windowRect = GUILayout::Window(windowId, windowRect, [this](int id) { DrawConsoleWindow(id); }, windowTitle);
}

void TestConsole::DrawConsoleWindow(int /*windowID*/) {
    DrawLogsList();
    DrawToolbar();
    engine::GUI::DragWindow(titleBarRect);
}

void TestConsole::DrawLogsList() {
    using engine::GUILayout;
    scrollPosition = GUILayout::BeginScrollView(scrollPosition);
    // By index: a line logged while drawing may grow the list.
    for (std::size_t i = 0; i < logs.size(); ++i) {
        // Only neighbours are compared, and by message alone: A, A, B, A is drawn as A, B, A.
        if (collapse && i > 0 && logs[i].message == logs[i - 1].message) continue;
        auto colour = logTypeColors.find(logs[i].type);
        engine::GUI::contentColor = colour != logTypeColors.end() ? colour->second : engine::Color(1, 1, 1, 1);
        GUILayout::Label(logs[i].message);
    }
    GUILayout::EndScrollView();
    // The content colour is shared GUI state; without the reset the toolbar would take the last
    // line's colour.
    engine::GUI::contentColor = engine::Color(1, 1, 1, 1);
}

void TestConsole::DrawToolbar() {
    using engine::GUILayout;
    GUILayout::BeginHorizontal();
    if (GUILayout::Button(clearLabel, {GUILayout::Width(100), GUILayout::Height(50)})) logs.clear();
    collapse = GUILayout::Toggle(collapse, collapseLabel, {GUILayout::ExpandWidth(false)});
    GUILayout::EndHorizontal();
}
