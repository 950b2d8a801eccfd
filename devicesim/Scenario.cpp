/*
 * Builds a scenario from a JSON file, turning a failed open or a parse exception into a
 * runtime_error that carries the step and path.
 */
#include "devicesim/Scenario.h"

#include <fstream>
#include <stdexcept>

namespace devicesim {

std::shared_ptr<Scenario> Scenario::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("scenario: open: " + path);
    try {
        return std::make_shared<Scenario>(nlohmann::json::parse(in));
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error("scenario: parse: " + path + ": " + e.what());
    }
}

}  // namespace devicesim
