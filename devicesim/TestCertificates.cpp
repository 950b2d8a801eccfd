#include "devicesim/TestCertificates.h"

#include <filesystem>
#include <system_error>

#ifndef DEVICESIM_CERT_DIR
#define DEVICESIM_CERT_DIR "devicesim/certs"
#endif

namespace devicesim {
namespace {

// An installed simulator (<prefix>/bin) uses the copy installed beside its
// data; a built one the files generated into the build tree.
std::string CertDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed = exe.parent_path() / "../share/groundscreen/devicesim/certs";
        if (fs::is_regular_file(installed / "ca.pem", ec)) return fs::weakly_canonical(installed, ec).string();
    }
    return DEVICESIM_CERT_DIR;
}

}  // namespace

TestCertificates TestCertificates::Get() {
    const std::string dir = CertDir();
    return TestCertificates{dir + "/ca.pem", dir + "/server.pem", dir + "/server.key"};
}

}  // namespace devicesim
