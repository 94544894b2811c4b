// The trading office window drawn at the stage's size: the goods page writes the stock of good 0
// into its first row and shows every row's good by a picture of its own, the store page writes
// its figures, over the office's panels; the page buttons carry their captions, the current one
// checked.
#include "ClipBoxes.h"
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieView.h"
#include "screens/office/GuiKontor.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace {

using NGFxGUI::GuiKontor;
using ScreenPixelTest::ScreenPicture;
using ScreenPixelTest::drawing;
using ScreenPixelTest::inkOf;

constexpr D3DCOLOR kRowColour = 0xFFE8D8B0u;    // a list row's panel
constexpr D3DCOLOR kWindowColour = 0xFF2B2118u; // the window's background
// The dialog (1012 x 918 less its frame) centred on the stage.
constexpr double kDialogX = 460.0;
constexpr double kDialogY = 150.0;


class KontorPixels : public ScreenPixelTest::ScreenPixels {
protected:
    double number(const std::string& path) const
    {
        return m_movie->instance()->getVariable((std::string(GuiKontor::kPath) + "." + path).c_str()).toNumber();
    }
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

TEST_F(KontorPixels, EachRowOfTheGoodsPageShowsItsGoodByAPictureOfItsOwn)
{
    GuiKontor* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->enterPage(GuiKontor::kGoods);
    const ScreenPicture picture = draw({m_movie->instance()}, "goods_icons");
    ASSERT_FALSE(picture.empty());
    // The rows at (0, 40) of the list at (0, 80) of the page at (20, 120), 54 apart; each row's
    // ware cell at (4, 1), 48 x 48.
    std::vector<std::vector<D3DCOLOR>> icons;
    for (int row = 0; row < 11; ++row) {
        const double rowX = kDialogX + 20.0;
        const double rowY = kDialogY + 120.0 + 80.0 + 40.0 + 54.0 * row;
        const D3DCOLOR background = picture.at(rowX + 300.0, rowY + 2.0);
        icons.push_back(drawing(picture, rowX + 4.0, rowY + 1.0, 48.0, 48.0, background));
    }
    for (std::size_t row = 0; row < icons.size(); ++row) {
        EXPECT_GT(inkOf(icons[row]), 300u) << "row " << row << " draws its good";
        for (std::size_t other = 0; other < row; ++other) {
            EXPECT_FALSE(icons[row] == icons[other]) << "rows " << other << " and " << row << " look alike";
        }
    }
}

TEST_F(KontorPixels, ThePageButtonsShowTheirCaptionsAndTheCurrentOneIsChecked)
{
    GuiKontor* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->enterPage(GuiKontor::kGoods);
    const ScreenPicture picture = draw({m_movie->instance()}, "page_buttons");
    ASSERT_FALSE(picture.empty());
    const double dialogX = number("dialog._x");
    const double dialogY = number("dialog._y");
    // Two page buttons above the pages, three below, 220 x 44 each with the caption's field in
    // the middle 20 rows; the goods page's is the second below.
    struct Page {
        const char* path;
        bool current;
    };
    const Page pages[] = {{"bg.buttons_oben", false},  {"bg.buttons_oben", false}, {"bg.buttons_unten", false},
                          {"bg.buttons_unten", true}, {"bg.buttons_unten", false}};
    std::vector<D3DCOLOR> faces;
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        const std::string row = std::string("dialog.") + pages[i].path;
        const std::string button = row + ".button_" + std::to_string(i < 2 ? i : i - 2);
        const double x = dialogX + number(row + "._x") + number(button + "._x");
        const double y = dialogY + number(row + "._y") + number(button + "._y");
        const D3DCOLOR face = picture.at(x + 6.0, y + 6.0);
        EXPECT_GT(picture.inked(x + 4, y + 12, x + 216, y + 32, face), 40) << button << "'s caption";
        EXPECT_EQ(picture.inked(x + 4, y + 4, x + 216, y + 10, face), 0) << button << ": nothing above its caption";
        if (pages[i].current) {
            faces.insert(faces.begin(), face);
        } else {
            faces.push_back(face);
        }
    }
    for (std::size_t other = 2; other < faces.size(); ++other) {
        EXPECT_EQ(faces[other], faces[1]) << "the pages not shown look alike";
    }
    EXPECT_NE(faces[0], faces[1]) << "the checked page's face";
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
