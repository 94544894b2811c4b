// The sea map's and the town view's shells drawn at the stage's size: the captions their screens
// write in black read on their buttons' light faces.
#include "ClipBoxes.h"
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieView.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ScreenPixelTest::clipBox;
using ScreenPixelTest::ClipBox;
using ScreenPixelTest::ScreenPicture;

class ViewShellsPixels : public ScreenPixelTest::ScreenPixels {};

TEST_F(ViewShellsPixels, TheScreensCaptionsReadOnTheirButtons)
{
    struct Shell {
        const char* movie;
        const char* frame;
        std::vector<std::string> buttons;
    };
    const Shell shells[] = {
        {"ui/GuiSeaMap.swf", "seamap", {"_level0.seamap.button_1"}},
        {"ui/GuiTownView.swf", "townview",
         {"_level0.townview.button_1", "_level0.townview.button_2", "_level0.townview.button_3"}},
    };
    for (const Shell& shell : shells) {
        NGFxGUI::GuiMovieBase* movie = player().createMovie(shell.movie, nullptr, true, 3, 0);
        ASSERT_NE(movie, nullptr) << shell.movie;
        const ScreenPicture picture = draw({movie->instance()}, shell.frame);
        ASSERT_FALSE(picture.empty());
        for (const std::string& button : shell.buttons) {
            const ClipBox box = clipBox(*movie->instance(), button);
            const ClipBox text = clipBox(*movie->instance(), button + ".button_set.mctext");
            const D3DCOLOR face = picture.at(box.x + 3.0, box.y + 3.0);
            // Dark glyphs on the face: pixels much darker than it in the caption's box.
            int dark = 0;
            for (double y = text.y; y < text.y + text.height; y += 1.0) {
                for (double x = text.x; x < text.x + text.width; x += 1.0) {
                    const D3DCOLOR pixel = picture.at(x, y);
                    dark += ((pixel >> 8) & 0xFF) + 80 < ((face >> 8) & 0xFF) ? 1 : 0;
                }
            }
            EXPECT_GT(dark, 40) << button;
        }
    }
}

} // namespace
