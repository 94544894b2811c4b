// soundgen [--out DIR] [--data SOURCES]: writes the game's sound data below DIR (default
// "data"), laid out as the file tree sees it: "ini/sound.ini", the event project and sample bank
// of "sound" with their synthesised samples, and per language "sound/<language>" with the speech.
// The advisor's town hints are written for the towns of SOURCES/ini/townlist.ini (default
// "data"). Files whose contents are unchanged are not rewritten.
#include "SoundSet.h"

#include "common/WriteFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {


// The "towns = N" of the town list's [Data]; 0 when it cannot be read.
std::size_t townCount(const fs::path& sources)
{
    std::ifstream in(sources / "ini/townlist.ini");
    std::string line;
    bool data = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line.front() == '[') {
            data = line == "[Data]";
        } else if (data && line.rfind("towns", 0) == 0) {
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos) {
                return std::strtoul(line.c_str() + equals + 1, nullptr, 10);
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path out = "data";
    fs::path sources = "data";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (argument == "--data" && i + 1 < argc) {
            sources = argv[++i];
        } else {
            std::fprintf(stderr, "usage: soundgen [--out DIR] [--data SOURCES]\n");
            return 2;
        }
    }
    const std::size_t towns = townCount(sources);
    if (towns == 0) {
        std::fprintf(stderr, "soundgen: no towns in %s\n", (sources / "ini/townlist.ini").c_str());
        return 1;
    }
    for (const auto& [name, content] : Soundgen::soundSet(towns)) {
        if (!ToolCommon::writeFileIfChanged(out / name, content)) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", (out / name).c_str());
            return 1;
        }
    }
    return 0;
}
