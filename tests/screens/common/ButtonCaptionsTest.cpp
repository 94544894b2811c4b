// Every button a player sees in the bundled movies says what it does: it holds a caption (a text
// field) or an icon (an image). State clips inside buttons, transparent hit areas over what lies
// below and the one-unit clips that only take keys are no buttons a player reads.
#include "platform/movie/MovieReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool holdsCaptionOrIcon(const movie::NodeDefinition& node)
{
    return std::any_of(node.children.begin(), node.children.end(), [](const movie::NodeDefinition& child) {
        return child.kind != movie::NodeKind::Clip || holdsCaptionOrIcon(child);
    });
}

bool isReadButton(const movie::NodeDefinition& node)
{
    return node.kind == movie::NodeKind::Clip && node.name.rfind("button", 0) == 0 && node.name != "button_set" &&
           node.colour.has_value() && node.width > 1.0 && node.height > 1.0;
}

void findSilentButtons(const movie::NodeDefinition& node, const std::string& path, std::vector<std::string>& silent)
{
    for (const movie::NodeDefinition& child : node.children) {
        const std::string childPath = path + "." + child.name;
        if (isReadButton(child) && !holdsCaptionOrIcon(child)) {
            silent.push_back(childPath);
        }
        findSilentButtons(child, childPath, silent);
    }
}

TEST(ButtonCaptionsTest, EveryButtonOfTheBundledMoviesHoldsACaptionOrAnIcon)
{
    const std::filesystem::path folder = std::filesystem::path(MERCHANT_SOURCE_DIR) / "data/ui";
    int movies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".swf") {
            continue;
        }
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        const movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
        ASSERT_TRUE(read.movie) << entry.path().filename() << ": " << read.error;
        ++movies;
        std::vector<std::string> silent;
        findSilentButtons(read.movie->root, "_level0", silent);
        for (const std::string& path : silent) {
            ADD_FAILURE() << entry.path().filename().string() << ": " << path << " shows neither a caption nor an icon";
        }
    }
    EXPECT_GT(movies, 70);
}

} // namespace
