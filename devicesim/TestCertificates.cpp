#include "devicesim/TestCertificates.h"

#ifndef DEVICESIM_CERT_DIR
#define DEVICESIM_CERT_DIR "devicesim/certs"
#endif

namespace devicesim {

TestCertificates TestCertificates::Get() {
    const std::string dir = DEVICESIM_CERT_DIR;
    return TestCertificates{dir + "/ca.pem", dir + "/server.pem", dir + "/server.key"};
}

}  // namespace devicesim
