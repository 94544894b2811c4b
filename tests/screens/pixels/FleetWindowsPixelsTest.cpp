// The expedition window, the convoy naming and the ship organisation drawn at the stage's size:
// each button shows its caption or its picture on its face.
#include "ClipBoxes.h"
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieView.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ScreenPixelTest::ScreenPicture;
using ScreenPixelTest::StageBox;

// Both tests open a window through the fixture's player, draw its view once, then look up clip
// boxes by path in that view and count pixels of the picture inside them.
class FleetWindowPixels : public ScreenPixelTest::ScreenPixels {
protected:
    // Null stands both for a movie that was not created and for a root path that yields no
    // GuiScreen, so callers must assert on the result before they draw or dereference it.
    movie::MovieView* open(const char* file, const char* root)
    {
        NGFxGUI::GuiMovieBase* movie = player().createMovie(file, nullptr, true, 4, 0);
        // Elements are looked up by the CRC of their whole path, so root has to be the full
        // "_level0." name.
        if (movie == nullptr || NGFxGUI::guiCast<NGFxGUI::GuiScreen>(movie->findElement(NGFxGUI::crc32(root))) ==
                                    nullptr) {
            return nullptr;
        }
        return movie->instance();
    }
};

TEST_F(FleetWindowPixels, TheDialogButtonsShowTheirCaptionsOnTheirFaces)
{
    struct Case {
        const char* frame;
        const char* file;
        const char* root;
        std::vector<const char*> buttons;
    };
    const Case cases[] = {
        {"expedition", "ui/GuiExpedition.swf", "_level0.expedition", {"button_ok", "button_cancel"}},
        {"create-convoy", "ui/GuiCreateConvoy.swf", "_level0.createconvoy", {"button_ok", "button_exit"}},
    };
    for (const Case& c : cases) {
        movie::MovieView* view = open(c.file, c.root);
        ASSERT_NE(view, nullptr) << c.frame;
        const ScreenPicture picture = draw({view}, c.frame);
        ASSERT_FALSE(picture.empty()) << c.frame;
        for (const char* button : c.buttons) {
            // For the first case this gives "_level0.expedition.dialog.button_ok", with its
            // caption at ".button_set.mctext" below that.
            const std::string path = std::string(c.root) + ".dialog." + button;
            const StageBox face = ScreenPixelTest::stageBox(*view, path);
            const StageBox caption = ScreenPixelTest::stageBox(*view, path + ".button_set.mctext");
            // Only the horizontal extent is checked: a caption of the face's exact width still
            // passes, one reaching past either side fails.
            EXPECT_GE(caption.x, face.x) << c.frame << " " << button;
            EXPECT_LE(caption.x + caption.width, face.x + face.width) << c.frame << " " << button;
            EXPECT_GT(ScreenPixelTest::inkedOnFace(picture, face, caption), 20) << c.frame << " " << button;
        }
        // Each round ends with its movie closed and purged, so the next window is opened afresh;
        // view must not be used past this point.
        player().closeAllMovies();
        player().purgeClosedMovies();
    }
}

TEST_F(FleetWindowPixels, TheShipOrganisationsCloseAndInfoButtonsDrawTheirOwnPictures)
{
    movie::MovieView* view = open("ui/GuiOrganizeShips.swf", "_level0.organize_ships");
    ASSERT_NE(view, nullptr);
    const ScreenPicture picture = draw({view}, "organize-ships");
    ASSERT_FALSE(picture.empty());
    const std::string bg = "_level0.organize_ships.dialog.bg.";
    const StageBox close = ScreenPixelTest::stageBox(*view, bg + "button_exit");
    const StageBox info = ScreenPixelTest::stageBox(*view, bg + "button_info");
    // The picture has no box of its own here, so the button's box serves as both the face and the
    // area searched.
    EXPECT_GT(ScreenPixelTest::inkedOnFace(picture, close, close), 40) << "the close button's picture";
    EXPECT_GT(ScreenPixelTest::differing(picture, close, info), 40) << "close and info look apart";
}

} // namespace
