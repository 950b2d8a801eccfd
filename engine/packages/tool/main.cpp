// gspack: packs a folder into a content package, or lists one.
//   gspack --out FILE.pkg [--name NAME] DIR
//   gspack --list FILE.pkg
// Exit codes: 0 done, 1 packing or reading failed, 2 bad command line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/packages/ContentPackage.h"
#include "engine/packages/PackageBuilder.h"

namespace {

// Returns the exit code for a bad command line, so callers can write `return Usage(...)`. With a
// null `why` only the help text is printed.
int Usage(const char* why) {
    if (why) std::fprintf(stderr, "gspack: %s\n", why);
    std::fprintf(stderr,
                 "usage: gspack --out FILE.pkg [--name NAME] DIR\n"
                 "       gspack --list FILE.pkg\n"
                 "  packs every file below DIR; the package name defaults to FILE without its extension\n");
    return 2;
}

int List(const std::string& path) {
    std::string error;
    auto package = engine::ContentPackage::LoadFromFile(path, &error);
    if (!package) {
        std::fprintf(stderr, "gspack: %s\n", error.c_str());
        return 1;
    }
    std::printf("package %s: %zu assets\n", package->name().c_str(), package->assetCount());
    for (const auto& name : package->GetAllAssetNames()) {
        // The result is used without a null test because the name comes from this same package's
        // list.
        auto info = package->Find(name);
        // The cast makes the argument match %llu on platforms where the 64-bit type is declared
        // differently.
        std::printf("%-10s %12llu  %s\n", info->type.c_str(), static_cast<unsigned long long>(info->length),
                    name.c_str());
    }
    package->Unload(true);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, name, list;
    std::vector<std::string> dirs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the following argument and advances `i`, so the loop does not read it again as an
        // option. It is taken whatever it looks like: "--out --name" sets the output to "--name".
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--out" || arg == "-o") {
            if (!value(out)) return Usage("--out needs a file name");
        } else if (arg == "--name") {
            if (!value(name)) return Usage("--name needs a value");
        } else if (arg == "--list") {
            if (!value(list)) return Usage("--list needs a file name");
        } else if (arg == "--help" || arg == "-h") {
            Usage(nullptr);
            // Help ends the run at once with 0, ignoring the code Usage returns; a bad option
            // placed before it has already ended the run with 2.
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            // The temporary string lives until the full expression ends, so the pointer stays
            // valid throughout the call.
            return Usage(("unknown option " + arg).c_str());
        } else {
            dirs.push_back(arg);
        }
    }
    if (!list.empty()) {
        if (!out.empty() || !dirs.empty()) return Usage("--list takes no other arguments");
        return List(list);
    }
    if (out.empty()) return Usage("missing --out FILE.pkg");
    if (dirs.size() != 1) return Usage("give exactly one folder to pack");
    // Only the last extension is dropped: "build/core.v2.pkg" gives "core.v2".
    if (name.empty()) name = std::filesystem::path(out).stem().string();

    engine::PackageBuilder builder(name);
    std::string error;
    if (!builder.AddFolder(dirs[0], error, out)) {
        std::fprintf(stderr, "gspack: %s\n", error.c_str());
        return 1;
    }
    // Checked before writing, so an empty folder counts as a failure and no package is written for
    // it.
    if (builder.assetCount() == 0) {
        std::fprintf(stderr, "gspack: '%s' holds no files to pack\n", dirs[0].c_str());
        return 1;
    }
    if (!builder.WriteToFile(out, error)) {
        std::fprintf(stderr, "gspack: %s\n", error.c_str());
        return 1;
    }
    std::printf("gspack: packed %zu assets into %s (package '%s')\n", builder.assetCount(), out.c_str(),
                name.c_str());
    return 0;
}
