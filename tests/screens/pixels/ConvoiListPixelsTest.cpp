// The fleet list drawn at the stage's size with two convoy rows: the first row's condition bar
// is red as far as the convoy's condition reaches and dark beyond.
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieView.h"
#include "screens/common/BaseListItem.h"
#include "screens/fleet/GuiConvoiList.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ScreenPixelTest::ScreenPicture;

constexpr D3DCOLOR kBarRed = 0xFFC02020u;   // the bar's mask
constexpr D3DCOLOR kBarTrack = 0xFF202020u; // the track under it

class ConvoiListPixels : public ScreenPixelTest::ScreenPixels {};

TEST_F(ConvoiListPixels, TheFirstRowsConditionBarIsRedUpToTheConvoysCondition)
{
    NGFxGUI::GuiMovieBase* movie = player().createMovie("ui/GuiConvoiList.swf", nullptr, true, 2, 0);
    ASSERT_NE(movie, nullptr);
    auto* screen = NGFxGUI::guiCast<NGFxGUI::GuiConvoiList>(movie->findElement(NGFxGUI::crc32("_level0.konvoiliste")));
    ASSERT_NE(screen, nullptr);
    NGFxGUI::GuiList* list = screen->list(0);
    list->clear();
    for (const double condition : {0.5, 1.0}) {
        auto item =
            Core::makeRef<NGFxGUI::ConvoiListItem>(proxies().townList(), list->itemCount() + 1, u"Convoy");
        item->condition = condition;
        item->iconType = 2;
        item->orderKind = 1;
        list->addItem(item.get());
    }
    list->fillRows();
    movie::MovieView& view = *movie->instance();
    // Where the first row's bar lies on the stage, wherever the window was centred.
    const std::string bar = "_level0.konvoiliste.dialog.konvoiliste.list_item_0.button_set.button_convoy.button_set.bar_red";
    double x = 0.0;
    double y = 0.0;
    const std::string root = "_level0.konvoiliste";
    const std::string row = root + ".dialog.konvoiliste.list_item_0";
    const std::string parts[] = {root, root + ".dialog", root + ".dialog.konvoiliste", row, row + ".button_set",
                                 row + ".button_set.button_convoy", row + ".button_set.button_convoy.button_set", bar};
    for (const std::string& part : parts) {
        x += view.getVariable(part + "._x").toNumber();
        y += view.getVariable(part + "._y").toNumber();
    }
    ASSERT_DOUBLE_EQ(view.getVariable(bar + ".mask._width").toNumber(), 46.5);
    const ScreenPicture picture = draw({movie->instance()}, "two-convoys");
    EXPECT_EQ(picture.at(x + 2, y + 3), kBarRed) << "the bar's start";
    EXPECT_EQ(picture.at(x + 44, y + 3), kBarRed) << "just inside half the bar";
    EXPECT_EQ(picture.at(x + 50, y + 3), kBarTrack) << "beyond half the bar";
    EXPECT_EQ(picture.at(x + 90, y + 3), kBarTrack) << "the bar's end";
    // The second row's convoy stands at full condition: its bar is red to the end.
    EXPECT_EQ(picture.at(x + 90, y + 3 + 64), kBarRed) << "the second row";
}

} // namespace
