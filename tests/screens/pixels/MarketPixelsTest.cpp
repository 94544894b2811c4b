// The market window drawn at the stage's size: the trade tab's first row shows its good's icon
// inside the ware cell (the row's hit mask lies over it without hiding it) and the amount's
// glyphs inside the amount field.
#include "ScreenPixelFixture.h"

#include "client/Ui/UiProxySet.h"
#include "platform/movie/MovieView.h"
#include "screens/trade/GuiTrade.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ScreenPixelTest::ScreenPicture;

constexpr D3DCOLOR kRowColour = 0xFFE8D8B0u;
constexpr D3DCOLOR kIconColour = 0xFF8A6A3Au;
constexpr D3DCOLOR kPanelColour = 0xFF2B2118u;

class MarketPixels : public ScreenPixelTest::ScreenPixels {};

TEST_F(MarketPixels, TheFirstRowShowsItsGoodsIconAndItsAmount)
{
    Client::UiProxySet proxies;
    NGFxGUI::GuiMovieBase* movie = player().createMovie("ui/GuiTrade.swf", &proxies, true, 2, 0);
    ASSERT_NE(movie, nullptr);
    movie::MovieView* view = movie->instance();
    ASSERT_NE(view, nullptr);
    auto* screen = NGFxGUI::guiCast<NGFxGUI::GuiTrade>(movie->findElement(NGFxGUI::crc32("_level0.trade")));
    ASSERT_NE(screen, nullptr);

    // Without a convoy the market opens on the town information: the trade tab is shown by hand
    // with two goods in its list.
    view->setVariable("_level0.trade.dialog.towninfo._visible", movie::Value(false));
    view->setVariable("_level0.trade.dialog.trade._visible", movie::Value(true));
    NGFxGUI::GuiList& list = *screen->tradeList();
    list.clear();
    for (const std::int32_t good : {0, 1}) {
        auto item = Core::makeRef<NGFxGUI::TradeListItem>(good, 0, u"12");
        item->good = good;
        item->leftAmount = 88888;
        item->rightAmount = 0;
        list.addItem(item.get());
    }
    list.fillRows();

    const double dialogX = view->getVariable("_level0.trade.dialog._x").toNumber();
    const double dialogY = view->getVariable("_level0.trade.dialog._y").toNumber();
    // The first row: the trade panel (0, 110), its list (20, 80), the row at its top.
    const double rowX = dialogX + 20.0;
    const double rowY = dialogY + 190.0;
    const ScreenPicture picture = draw({view}, "market");
    ASSERT_FALSE(picture.empty());

    EXPECT_EQ(picture.at(rowX + 4 + 20, rowY + 4 + 30), kIconColour) << "the good's icon in its cell";
    EXPECT_EQ(picture.at(rowX + 590, rowY + 6), kRowColour) << "the row between its fields";
    // "menge_links" spans (110, 16) to (250, 40) of the row.
    EXPECT_GT(picture.inked(rowX + 110, rowY + 16, rowX + 250, rowY + 40, kRowColour), 30)
        << "the amount's glyphs";
    // The left average price is hidden outside the office pairs.
    EXPECT_EQ(picture.inked(rowX + 262, rowY + 18, rowX + 378, rowY + 38, kRowColour), 0);
    EXPECT_EQ(picture.at(dialogX + 5, dialogY + 100), kPanelColour) << "the window's background";
    EXPECT_EQ(picture.at(dialogX - 20, dialogY + 100), ScreenPixelTest::kCleared) << "left of the window";
}

} // namespace
