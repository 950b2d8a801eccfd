#pragma once
// Serial-port placeholder: keeps the port settings and reports a connection
// after the first OpenCOMPort, but opens no port at all.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Texture2D;
}

namespace qorvi::Manager {

class COMManager {
public:
    void* hHandle = nullptr;
    bool isusb = true;
    bool isconnect = false;
    int m_baud = 57600;
    int m_com = 0;
    int m_Fpid = 0;
    std::string m_baudStr;
    std::string m_comStr;
    std::string m_FpidStr;
    std::string strFile;
    std::shared_ptr<engine::Texture2D> fpbmp;
    std::vector<std::uint8_t> imgByte;
    std::string _state;
    std::string strTemp;

    // Reads the port and baud texts, "connects", marks the connection up.
    void OpenCOMPort();
    // Opens nothing; logs "连接成功" when already marked connected. Gives 0.
    int ConnectCOM(int icom, int band);
    bool ShowFpdb();
};

}  // namespace qorvi::Manager
