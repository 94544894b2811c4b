// The market window drawn at the stage's size: the trade tab's rows show their goods' pictures
// inside the ware cells (the rows' hit masks lie over them without hiding them), every good a
// picture of its own, and the amounts' glyphs inside the amount fields; the tabs carry their
// captions, the current one checked; the town information shows its icons.
#include "ClipBoxes.h"
#include "ScreenPixelFixture.h"

#include "client/Ui/UiProxySet.h"
#include "platform/movie/MovieView.h"
#include "screens/trade/GuiTrade.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using ScreenPixelTest::ScreenPicture;
using ScreenPixelTest::drawing;
using ScreenPixelTest::inkOf;

constexpr D3DCOLOR kRowColour = 0xFFE8D8B0u;
constexpr D3DCOLOR kPanelColour = 0xFF2B2118u;
constexpr std::int32_t kGoods = 20;
constexpr std::int32_t kVisibleRows = 10;


class MarketPixels : public ScreenPixelTest::ScreenPixels {
protected:
    void SetUp() override
    {
        ScreenPixels::SetUp();
        m_movie = player().createMovie("ui/GuiTrade.swf", &m_proxies, true, 2, 0);
        ASSERT_NE(m_movie, nullptr);
        m_view = m_movie->instance();
        ASSERT_NE(m_view, nullptr);
        m_screen = NGFxGUI::guiCast<NGFxGUI::GuiTrade>(m_movie->findElement(NGFxGUI::crc32("_level0.trade")));
        ASSERT_NE(m_screen, nullptr);
        m_dialogX = m_view->getVariable("_level0.trade.dialog._x").toNumber();
        m_dialogY = m_view->getVariable("_level0.trade.dialog._y").toNumber();
    }

    // Without a convoy the market opens on the town information: the trade tab is shown by hand
    // with the goods in its list.
    void showTradeTab(std::int32_t goods)
    {
        m_view->setVariable("_level0.trade.dialog.towninfo._visible", movie::Value(false));
        m_view->setVariable("_level0.trade.dialog.trade._visible", movie::Value(true));
        NGFxGUI::GuiList& list = *m_screen->tradeList();
        list.clear();
        for (std::int32_t good = 0; good < goods; ++good) {
            auto item = Core::makeRef<NGFxGUI::TradeListItem>(good, 0, u"12");
            item->good = good;
            item->leftAmount = 88888;
            item->rightAmount = 0;
            list.addItem(item.get());
        }
        list.fillRows();
    }
    // The trade panel (0, 110), its list (20, 80), its rows 60 apart.
    double rowX() const { return m_dialogX + 20.0; }
    double rowY(std::int32_t row) const { return m_dialogY + 190.0 + 60.0 * row; }
    // The goods icons of the visible rows: each row's ware cell at (4, 4), 48 x 48.
    std::vector<std::vector<D3DCOLOR>> iconsOfRows(const ScreenPicture& picture) const
    {
        std::vector<std::vector<D3DCOLOR>> icons;
        for (std::int32_t row = 0; row < kVisibleRows; ++row) {
            const D3DCOLOR background = picture.at(rowX() + 590.0, rowY(row) + 6.0);
            icons.push_back(drawing(picture, rowX() + 4.0, rowY(row) + 4.0, 48.0, 48.0, background));
        }
        return icons;
    }

    Client::UiProxySet m_proxies;
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
    movie::MovieView* m_view = nullptr;
    NGFxGUI::GuiTrade* m_screen = nullptr;
    double m_dialogX = 0.0;
    double m_dialogY = 0.0;
};

TEST_F(MarketPixels, TheFirstRowShowsItsGoodsIconAndItsAmount)
{
    showTradeTab(2);
    const ScreenPicture picture = draw({m_view}, "market");
    ASSERT_FALSE(picture.empty());

    EXPECT_GT(picture.inked(rowX() + 4, rowY(0) + 4, rowX() + 52, rowY(0) + 52, kRowColour), 300)
        << "the good's picture in its cell";
    EXPECT_EQ(picture.at(rowX() + 590, rowY(0) + 6), kRowColour) << "the row between its fields";
    // "menge_links" spans (110, 16) to (250, 40) of the row.
    EXPECT_GT(picture.inked(rowX() + 110, rowY(0) + 16, rowX() + 250, rowY(0) + 40, kRowColour), 30)
        << "the amount's glyphs";
    // The left average price is hidden outside the office pairs.
    EXPECT_EQ(picture.inked(rowX() + 262, rowY(0) + 18, rowX() + 378, rowY(0) + 38, kRowColour), 0);
    EXPECT_EQ(picture.at(m_dialogX + 5, m_dialogY + 100), kPanelColour) << "the window's background";
    EXPECT_EQ(picture.at(m_dialogX - 20, m_dialogY + 100), ScreenPixelTest::kCleared) << "left of the window";
}

TEST_F(MarketPixels, EveryGoodOfTheTradeListHasAPictureOfItsOwn)
{
    showTradeTab(kGoods);
    std::vector<std::vector<D3DCOLOR>> icons = iconsOfRows(draw({m_view}, "market_goods_0_to_9"));
    NGFxGUI::GuiList& list = *m_screen->tradeList();
    list.selectIndex(kVisibleRows, kVisibleRows, true);
    ASSERT_EQ(list.firstVisibleIndex(), kVisibleRows);
    for (std::vector<D3DCOLOR>& icon : iconsOfRows(draw({m_view}, "market_goods_10_to_19"))) {
        icons.push_back(std::move(icon));
    }
    ASSERT_EQ(icons.size(), static_cast<std::size_t>(kGoods));
    for (std::size_t good = 0; good < icons.size(); ++good) {
        EXPECT_GT(inkOf(icons[good]), 300u) << "good " << good << " draws a picture";
        for (std::size_t other = 0; other < good; ++other) {
            EXPECT_FALSE(icons[good] == icons[other]) << "goods " << other << " and " << good << " look alike";
        }
    }
}

TEST_F(MarketPixels, TheTabsShowTheirCaptionsAndTheCurrentOneIsChecked)
{
    const ScreenPicture picture = draw({m_view}, "market_tabs");
    ASSERT_FALSE(picture.empty());
    // The tabs at (20, 60) of the dialog, 230 apart, 220 x 44; their captions' fields in the
    // middle 20 rows.
    const double tabY = m_dialogY + 60.0;
    std::vector<D3DCOLOR> faces;
    for (int tab = 0; tab < 3; ++tab) {
        const double tabX = m_dialogX + 20.0 + 230.0 * tab;
        const D3DCOLOR face = picture.at(tabX + 6.0, tabY + 6.0);
        faces.push_back(face);
        EXPECT_GT(picture.inked(tabX + 4, tabY + 12, tabX + 216, tabY + 32, face), 40) << "tab " << tab << "'s caption";
        EXPECT_EQ(picture.inked(tabX + 4, tabY + 4, tabX + 216, tabY + 10, face), 0)
            << "tab " << tab << ": nothing above its caption";
    }
    // Without a convoy the market opens on the town information, the third tab.
    EXPECT_EQ(faces[0], faces[1]);
    EXPECT_NE(faces[2], faces[0]) << "the checked tab's face";
}

TEST_F(MarketPixels, TheTownInformationShowsAPictureForEachOfItsFigures)
{
    const ScreenPicture picture = draw({m_view}, "market_towninfo");
    ASSERT_FALSE(picture.empty());
    // The town information at (0, 110) of the dialog; its population's and buildings' icons at
    // (20, 220), 44 apart, 36 x 36, then the beggars' at (20, 530), on the figures' panel.
    const double x = m_dialogX + 20.0;
    const double top = m_dialogY + 110.0;
    const D3DCOLOR background = picture.at(x + 300.0, top + 300.0);
    EXPECT_EQ(background, kRowColour) << "the figures' panel";
    std::vector<std::vector<D3DCOLOR>> icons;
    for (int i = 0; i < 7; ++i) {
        icons.push_back(drawing(picture, x, top + 220.0 + 44.0 * i, 36.0, 36.0, background));
    }
    icons.push_back(drawing(picture, x, top + 530.0, 36.0, 36.0, background));
    for (std::size_t i = 0; i < icons.size(); ++i) {
        EXPECT_GT(inkOf(icons[i]), 150u) << "icon " << i << " draws a picture";
        for (std::size_t other = 0; other < i; ++other) {
            EXPECT_FALSE(icons[i] == icons[other]) << "icons " << other << " and " << i << " look alike";
        }
    }
    // The reputation's mark at (20, 40), 40 x 40.
    EXPECT_GT(picture.inked(x, top + 40.0, x + 40.0, top + 80.0, background), 150) << "the reputation's mark";
}

} // namespace
