#pragma once
// The test CA and the server certificate (subjectAltName localhost and
// 127.0.0.1) generated into the build tree when the simulator is built.
#include <string>

namespace devicesim {

struct TestCertificates {
    std::string caFile;     // trust anchor for clients
    std::string certFile;   // server certificate chain
    std::string keyFile;    // server private key

    static TestCertificates Get();
};

}  // namespace devicesim
