// The trading office window drawn at the stage's size: the goods page writes the stock of good 0
// into its first row and the store page its figures, over the office's panels.
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieView.h"
#include "screens/office/GuiKontor.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

namespace {

using NGFxGUI::GuiKontor;
using ScreenPixelTest::ScreenPicture;

constexpr D3DCOLOR kRowColour = 0xFFE8D8B0u;    // a list row's panel
constexpr D3DCOLOR kWindowColour = 0xFF2B2118u; // the window's background
// The dialog (1012 x 918 less its frame) centred on the stage.
constexpr double kDialogX = 460.0;
constexpr double kDialogY = 150.0;

class KontorPixels : public ScreenPixelTest::ScreenPixels {
protected:
    GuiKontor* open()
    {
        m_movie = player().createMovie("ui/GuiKontor.swf", nullptr, true, 4, 0);
        if (m_movie == nullptr) {
            return nullptr;
        }
        return NGFxGUI::guiCast<GuiKontor>(m_movie->findElement(NGFxGUI::crc32(GuiKontor::kPath)));
    }
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
};

TEST_F(KontorPixels, TheGoodsPageWritesTheStockOfTheFirstGoodIntoItsRow)
{
    GuiKontor* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->enterPage(GuiKontor::kGoods);
    const ScreenPicture picture = draw({m_movie->instance()}, "goods");
    ASSERT_FALSE(picture.empty());
    // Row 0 lies at (0, 40) in the list at (0, 80) of the page at (20, 120); its stock field at (60, 14).
    const double rowX = kDialogX + 20.0;
    const double rowY = kDialogY + 120.0 + 80.0 + 40.0;
    EXPECT_EQ(picture.at(rowX + 300.0, rowY + 2.0), kRowColour) << "the row's panel";
    EXPECT_GT(picture.inked(rowX + 60.0, rowY + 14.0, rowX + 260.0, rowY + 36.0, kRowColour), 10)
        << "the stock's digits";
    EXPECT_EQ(picture.at(kDialogX + 5.0, kDialogY + 300.0), kWindowColour) << "the window's frame";
}

TEST_F(KontorPixels, TheStorePageWritesItsFiguresBesideTheirCaptions)
{
    GuiKontor* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->enterPage(GuiKontor::kStore);
    const ScreenPicture picture = draw({m_movie->instance()}, "store");
    ASSERT_FALSE(picture.empty());
    // The storage block at (0, 0) of the page at (20, 380); own capacity (value 03) at (700, 116).
    const double x = kDialogX + 20.0 + 700.0;
    const double y = kDialogY + 380.0 + 116.0;
    const D3DCOLOR background = picture.at(x + 199.0, y - 4.0);
    EXPECT_GT(picture.inked(x, y, x + 200.0, y + 24.0, background), 10) << "the figure's digits";
    EXPECT_EQ(picture.inked(x, y + 30.0, x + 200.0, y + 36.0, background), 0) << "nothing between the rows";
}

} // namespace
