// Runs every file of a corpus folder through the target once: the normal
// build's regression test of every input that ever crashed a reader.
// A file ending in ".recipe" is expanded first, so a huge input stays a few
// bytes in the repository. Each line of a recipe adds to the input:
//   text <rest of the line>          the bytes as they stand
//   hex <pairs>                      bytes in hexadecimal ("00 0a 1b")
//   repeat <count> <rest of line>    the text, count times
//   newline                          one "\n"
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzInput.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Expand(const std::string& recipe, std::string& out, std::string& error) {
    std::istringstream lines(recipe);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "text") {
            out += rest;
        } else if (word == "newline") {
            out += '\n';
        } else if (word == "hex") {
            std::istringstream pairs(rest);
            std::string pair;
            while (pairs >> pair) out += static_cast<char>(std::stoi(pair, nullptr, 16));
        } else if (word == "repeat") {
            const auto gap = rest.find(' ');
            const long count = std::stol(rest.substr(0, gap));
            const std::string what = gap == std::string::npos ? "" : rest.substr(gap + 1);
            for (long i = 0; i < count; ++i) out += what;
        } else {
            error = "unknown recipe line: " + line;
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(argv[1]))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no corpus files in %s\n", argv[1]);
        return 1;
    }
    for (const fs::path& file : files) {
        std::string input = ReadAll(file);
        if (file.extension() == ".recipe") {
            std::string expanded, error;
            if (!Expand(input, expanded, error)) {
                std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
                return 1;
            }
            input = std::move(expanded);
        }
        std::fprintf(stderr, "%s (%zu bytes)\n", file.filename().c_str(), input.size());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
    std::fprintf(stderr, "%zu inputs ran\n", files.size());
    return 0;
}
