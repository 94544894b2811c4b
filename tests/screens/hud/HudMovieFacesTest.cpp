// The HUD's icon clips show a picture of their own for each of their frames: the town markers'
// wares and events, the goods cells and the ship types. (That every button of every movie shows a
// caption or an icon is the screens' common check.)
#include "support/MovieChecks.h"

#include "platform/movie/MovieDefinition.h"
#include "platform/movie/MovieReader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using movie::NodeDefinition;
using movie::NodeKind;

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
