// The trade routes' load and save window drawn at the stage's size: its list's columns have
// their heads, its buttons show their captions on their faces, a row shows its route's name and
// the note that no route is saved reads on its field.
#include "ClipBoxes.h"
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieView.h"
#include "screens/trade/GuiTradeRouteLoadSave.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NGFxGUI::GuiTradeRouteLoadSave;
using ScreenPixelTest::clipBox;
using ScreenPixelTest::ClipBox;
using ScreenPixelTest::inkOnFace;
using ScreenPixelTest::ScreenPicture;

constexpr const char* kDialog = "_level0.loadsave.dialog.";

class TradeRouteLoadSavePixels : public ScreenPixelTest::ScreenPixels {};

TEST_F(TradeRouteLoadSavePixels, TheColumnsHaveHeadsAndTheButtonsAndTheRowsShowTheirTexts)
{
    NGFxGUI::GuiMovieBase* movie = player().createMovie("ui/GuiTradeRouteLoadSave.swf", nullptr, true, 2, 0);
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(NGFxGUI::guiCast<GuiTradeRouteLoadSave>(movie->findElement(NGFxGUI::crc32("_level0.loadsave"))), nullptr);
    movie::MovieView& view = *movie->instance();
    const std::string row = std::string(kDialog) + "filelist.list_item_0";
    view.setVariable(std::string(kDialog) + "filelist._visible", movie::Value(true));
    view.setVariable(row + "._visible", movie::Value(true));
    view.setVariable(row + ".button_set.mctext.textfeld.text", movie::Value(u"Baltic grain"));
    const ScreenPicture picture = draw({&view}, "columns-and-buttons");
    ASSERT_FALSE(picture.empty());
    const auto box = [&view](const std::string& path) { return clipBox(view, kDialog + path); };
    const auto inkIn = [&picture](const ClipBox& text, const ClipBox& under) {
        return picture.inked(text.x, text.y, text.x + text.width, text.y + text.height,
                             picture.at(under.x + 3.0, under.y + 3.0));
    };

    for (const char* head : {"bg.head_name", "bg.head_towns", "bg.head_time"}) {
        EXPECT_GT(inkIn(box(head), box("bg")), 30) << head;
    }
    for (const char* button : {"bg.button_exit", "button_save", "button_delete"}) {
        EXPECT_GT(inkOnFace(picture, box(button)), 30) << button;
    }
    EXPECT_GT(inkIn(box("filelist.list_item_0.button_set.mctext"), box("filelist.list_item_0")), 40)
        << "the route's name";
    EXPECT_GT(inkOnFace(picture, box("text_info")), 40) << "no route saved";
}

} // namespace
