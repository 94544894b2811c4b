// The HUD's movies tell a player what each button does: every visible button shows a caption or a
// picture of the icon set, and every icon clip of the town markers shows a picture of its own for
// each of its frames.
#include "support/MovieChecks.h"

#include "platform/movie/MovieDefinition.h"
#include "platform/movie/MovieReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using movie::NodeDefinition;
using movie::NodeKind;

bool showsSomething(const NodeDefinition& node)
{
    for (const NodeDefinition& child : node.children) {
        if (child.kind == NodeKind::Text || (child.kind == NodeKind::Image && child.source.rfind("ui/icons/", 0) == 0) ||
            (child.kind == NodeKind::Clip && showsSomething(child))) {
            return true;
        }
    }
    return false;
}

// The paths of the buttons that show neither a text nor an icon: a clip named "button..." with a
// face (a colour), larger than a key's one-unit clip; the state clips "button_set" are parts of
// their buttons.
std::vector<std::string> blankButtons(const std::string& file)
{
    const std::string text = ScreenTest::bundledMovie(file);
    const movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
    EXPECT_TRUE(read.movie) << read.error;
    std::vector<std::string> blank;
    if (!read.movie) {
        return blank;
    }
    const std::function<void(const NodeDefinition&, const std::string&)> walk = [&](const NodeDefinition& node,
                                                                                     const std::string& path) {
        for (const NodeDefinition& child : node.children) {
            const std::string at = path + "." + child.name;
            const bool button = child.name.rfind("button", 0) == 0 && child.name != "button_set";
            if (child.kind == NodeKind::Clip && button && child.colour && child.width > 1.0 && child.height > 1.0 &&
                !showsSomething(child)) {
                blank.push_back(at);
            }
            walk(child, at);
        }
    };
    walk(read.movie->root, "_level0");
    return blank;
}

TEST(HudMovieFaces, EveryButtonOfTheHudsMoviesShowsACaptionOrAPicture)
{
    for (const char* file : {"GuiHud.swf", "GuiHudSeaBattle.swf", "GuiMainOverlay.swf", "GuiCameraControl.swf"}) {
        const std::vector<std::string> blank = blankButtons(file);
        EXPECT_TRUE(blank.empty()) << file << ": " << blank.size() << " blank buttons, the first "
                                   << (blank.empty() ? std::string() : blank.front());
    }
}

// The icon sources the frames of the clip at the path set on its "pic".
std::set<std::string> frameSources(const std::string& file, const std::vector<std::string>& path)
{
    const std::string text = ScreenTest::bundledMovie(file);
    const movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
    EXPECT_TRUE(read.movie) << read.error;
    std::set<std::string> sources;
    const NodeDefinition* node = read.movie ? &read.movie->root : nullptr;
    for (const std::string& name : path) {
        const NodeDefinition* next = nullptr;
        if (node != nullptr) {
            for (const NodeDefinition& child : node->children) {
                if (child.name == name) {
                    next = &child;
                }
            }
        }
        node = next;
    }
    EXPECT_NE(node, nullptr);
    if (node == nullptr) {
        return sources;
    }
    for (const movie::FrameDefinition& frame : node->frames) {
        for (const movie::FrameChange& change : frame.changes) {
            if (change.property == movie::FrameProperty::Source) {
                EXPECT_EQ(node->frameTargets[change.target], std::vector<std::string>{"pic"});
                sources.insert(change.source);
            }
        }
    }
    return sources;
}

TEST(HudMovieFaces, TheIconsOfGoodsEventsAndShipsShowAPictureForEachFrame)
{
    struct Case {
        const char* file;
        std::vector<std::string> path;
        std::size_t pictures; // different pictures among its frames
    };
    const Case cases[] = {
        {"GuiHud.swf", {"hud", "towns", "stadt_00", "icon_ware", "button_set", "icon"}, 20},
        {"GuiHud.swf", {"hud", "towns", "stadt_00", "icon_ereignis", "button_set", "icon"}, 11},
        {"GuiHud.swf",
         {"hud", "scroll_r", "elemente", "warenliste", "list_item_0", "button_set", "icon"},
         21},
        {"GuiHudSeaBattle.swf", {"hud_sea", "scroll_1", "elemente", "button_schiff", "button_set", "icon"}, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frameSources(c.file, c.path).size(), c.pictures) << c.file << " " << c.path.back();
    }
}

} // namespace
