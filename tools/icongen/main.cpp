// icongen --list LIST --set SET --out DIR: draws every icon of the icon list LIST
// (data/ui/icons/icons.txt, see IconList.h) from the icon set SET (the JSON file of the npm
// package scripts/setup installs) as DIR/<group>/<id>.png, 64 x 64 RGBA. A bad line, an icon the
// set does not have or a set it cannot read ends it with a message and exit code 1. Files whose
// contents are unchanged are not rewritten.
#include "IconList.h"
#include "IconRaster.h"

#include "common/WriteFile.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The side of the square in pixels, used both to lay out the SVG and to render it.
constexpr int kIconSize = 64;

int usage()
{
    std::fprintf(stderr, "usage: icongen --list <icons.txt> --set <icons.json> --out <folder>\n");
    return 1;
}

} // namespace

// Reads the options, then the whole list, then the set, and only after that draws and writes icon
// by icon. A mistake in the list's form therefore stops the run before any file is written, while
// an icon that is missing or cannot be drawn stops it midway and leaves the earlier files in
// place.
int main(int argc, char** argv)
{
    std::string listPath, setPath, outPath;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Each option needs a value, so an option in last place is a usage error. The branches
        // below step `i` over the value; if an option is repeated, the last value counts.
        if (i + 1 >= argc) {
            return usage();
        }
        if (option == "--list") {
            listPath = argv[++i];
        } else if (option == "--set") {
            setPath = argv[++i];
        } else if (option == "--out") {
            outPath = argv[++i];
        } else {
            return usage();
        }
    }
    // An option given an empty value is treated like one left out.
    if (listPath.empty() || setPath.empty() || outPath.empty()) {
        return usage();
    }

    std::ifstream listFile(listPath);
    if (!listFile) {
        std::fprintf(stderr, "icongen: cannot read the icon list %s\n", listPath.c_str());
        return 1;
    }
    const auto list = IconGen::readIconList(listFile);
    if (list.error) {
        std::fprintf(stderr, "icongen: %s:%d: %s\n", listPath.c_str(), list.error->line, list.error->message.c_str());
        return 1;
    }

    nlohmann::json set;
    {
        std::ifstream setFile(setPath);
        if (!setFile) {
            std::fprintf(stderr, "icongen: cannot read the icon set %s (scripts/setup installs it)\n", setPath.c_str());
            return 1;
        }
        // With exceptions turned off, bad JSON gives a discarded value, which the test below turns
        // into a message.
        set = nlohmann::json::parse(setFile, nullptr, false);
    }
    if (set.is_discarded() || !set.is_object() || !set.contains("icons") || !set["icons"].is_object()) {
        std::fprintf(stderr, "icongen: %s is not an icon set (a JSON object with \"icons\")\n", setPath.c_str());
        return 1;
    }
    // These sizes apply to icons that give none of their own, and 16 applies where the set gives
    // none either.
    const double setWidth = set.value("width", 16.0);
    const double setHeight = set.value("height", 16.0);
    const auto& icons = set["icons"];

    for (const auto& entry : list.entries) {
        auto shape = IconGen::ownMark(entry.source);
        // A name that starts with ':' is not looked up in the set. One that ownMark does not know,
        // such as ":star", passes the list reader and ends in the message below.
        if (!shape && entry.source[0] != ':') {
            const auto icon = icons.find(entry.source);
            // The body's type is checked first because get<std::string>() throws on anything but a
            // string.
            if (icon != icons.end() && icon->is_object() && icon->contains("body") && (*icon)["body"].is_string()) {
                shape = IconGen::IconShape{(*icon)["body"].get<std::string>(), icon->value("width", setWidth),
                                           icon->value("height", setHeight)};
            }
        }
        if (!shape) {
            // The last argument names where the icon was sought: the generator itself for a mark,
            // the set's path otherwise.
            std::fprintf(stderr, "icongen: %s:%d: %s/%s names \"%s\", which %s has no icon of\n", listPath.c_str(),
                         entry.line, entry.group.c_str(), entry.id.c_str(), entry.source.c_str(),
                         entry.source[0] == ':' ? "icongen" : setPath.c_str());
            return 1;
        }
        std::string error;
        const auto png = IconGen::renderPng(IconGen::iconSvg(*shape, entry.colour, entry.rotation, kIconSize), kIconSize, error);
        // An empty result is how renderPng reports failure; `error` then holds the reason.
        if (png.empty()) {
            std::fprintf(stderr, "icongen: %s:%d: %s/%s: %s\n", listPath.c_str(), entry.line, entry.group.c_str(),
                         entry.id.c_str(), error.c_str());
            return 1;
        }
        // For "goods/holz" this is <out>/goods/holz.png; writeFileIfChanged makes the group's
        // folder when needed.
        const fs::path target = fs::path(outPath) / entry.group / (entry.id + ".png");
        if (!ToolCommon::writeFileIfChanged(target, png)) {
            std::fprintf(stderr, "icongen: cannot write %s\n", target.c_str());
            return 1;
        }
    }
    return 0;
}
