/*
 * Checks the path from a school's resource file to the bytes of a package. A configuration names
 * the JSON list and the package folder, the server is started with it, and the client asks for the
 * list and then downloads from the address in the reply.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "devicesim/Server.h"
#include "devicesim/ServiceScenario.h"
#include "engine/http/HttpClient.h"

namespace fs = std::filesystem;

// A scenario that names the school's resources serves its list and files.
TEST(ScenarioResources, TheScenarioServesTheNamedSchoolPackages) {
    fs::path dir = fs::temp_directory_path() / ("gs-scenario-res-" + std::to_string(::getpid()));
    fs::create_directories(dir / "packages");
    std::ofstream(dir / "packages" / "Car", std::ios::binary) << "car bytes";
    // The entry has no address of its own; the `resourceUrl` read below is added by the server.
    std::ofstream(dir / "school.json") << R"({"resources":[{"id":"201","resourceType":0,"resourceKey":"CAR","resourceName":"Car"}]})";

    // Nested pairs of a string and a value become JSON objects in nlohmann's initializer lists.
    nlohmann::json config = {{"resources", {{"description", (dir / "school.json").string()},
                                             {"packages", (dir / "packages").string()}}}};
    devicesim::Server sim(std::make_shared<devicesim::ServiceScenario>(config));

    auto list = engine::HttpClient::PerformBlocking(
        engine::HttpRequest::PostJson(sim.HttpUrl(devicesim::ResourceService::kPath), "{}"), {});
    ASSERT_TRUE(list.ok) << list.error;
    auto reply = nlohmann::json::parse(list.body);
    ASSERT_EQ(reply["result"].size(), 1u);
    EXPECT_EQ(reply["result"][0]["resourceName"], "Car");

    // Uses the address exactly as replied, so an address that can't be fetched fails here.
    auto file = engine::HttpClient::PerformBlocking(
        engine::HttpRequest::Get(reply["result"][0]["resourceUrl"].get<std::string>()), {});
    ASSERT_TRUE(file.ok) << file.error;
    EXPECT_EQ(file.body, "car bytes");
    fs::remove_all(dir);
}
