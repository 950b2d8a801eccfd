/*
 * Parses the port and baud texts and updates the connection flags.
 */
#include "managers/COMManager.h"

#include <charconv>

#include "engine/app/Log.h"

namespace qorvi::Manager {
namespace {

// Decimal text to int; a missing or unreadable text gives 0.
int ToInt(const std::string& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "9600" gives 9600, while "9600x" or " 9600" gives 0.
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

void COMManager::OpenCOMPort() {
    m_baud = 57600;
    m_com = ToInt(m_comStr);
    m_baud = ToInt(m_baudStr);
    // Runs before isconnect is set, so the first call logs no success line; a second one does.
    ConnectCOM(m_com, m_baud);
    isusb = false;
    isconnect = true;
    ShowFpdb();
}

int COMManager::ConnectCOM(int, int) {
    if (isconnect) engine::Log::Info("连接成功");
    return 0;
}

bool COMManager::ShowFpdb() {
    _state.clear();
    engine::Log::Info("");
    return true;
}

}  // namespace qorvi::Manager
