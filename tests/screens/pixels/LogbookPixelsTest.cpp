// The logbook window drawn at the stage's size: a statistic of two values draws its line inside
// the graph's 467 x 337 drawing area and nowhere beside it.
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieView.h"
#include "screens/logbook/GuiLogbook.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/ScreenHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using NGFxGUI::GuiLogbook;
using ScreenPixelTest::ScreenPicture;

constexpr const char* kGraph = "_level0.logbook.dialog.statistik.statistik.statistik";

class LogbookPixels : public ScreenPixelTest::ScreenPixels {
protected:
    GuiLogbook* open()
    {
        m_movie = player().createMovie("ui/GuiLogbook.swf", nullptr, true, 4, 0);
        if (m_movie == nullptr) {
            return nullptr;
        }
        return NGFxGUI::guiCast<GuiLogbook>(m_movie->findElement(NGFxGUI::crc32("_level0.logbook")));
    }
    double global(const char* function) const
    {
        movie::Value position;
        const movie::Value path = movie::Value::fromUtf8(kGraph);
        m_movie->instance()->invoke(function, std::span<const movie::Value>(&path, 1), &position);
        return position.toNumber();
    }
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
};

TEST_F(LogbookPixels, TwoValuesDrawTheirLineInsideTheGraphArea)
{
    GuiLogbook* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->setVariableBool("dialog.statistik._visible", true);
    screen->setVariableBool("dialog.empty._visible", false);
    screen->setVariableBool("dialog.berater._visible", false);
    NGFxGUI::drawStatisticGraph(screen, kGraph, 1, 1, 100, 900, {{100, 900}});
    const ScreenPicture picture = draw({m_movie->instance()}, "statistic");
    ASSERT_FALSE(picture.empty());

    // The drawing area: 467 wide, from 33 below the graph clip's top, 337 high.
    const double x = global("getGlobalXPos");
    const double y = global("getGlobalYPos") + GuiLogbook::kGraphTop;
    const D3DCOLOR background = picture.at(x + 400.0, y + 300.0);
    EXPECT_GT(picture.inked(x + 10.0, y + 10.0, x + GuiLogbook::kGraphWidth - 10.0,
                            y + GuiLogbook::kGraphHeight - 10.0, background),
              100)
        << "the line from the minimum at the left to the maximum at the right";
    EXPECT_EQ(picture.inked(x + 10.0, y + 10.0, x + 150.0, y + 100.0, background), 0)
        << "above the rising line on the left: nothing";
    EXPECT_EQ(picture.inked(x + GuiLogbook::kGraphWidth + 20.0, y + 10.0, x + GuiLogbook::kGraphWidth + 60.0,
                            y + GuiLogbook::kGraphHeight - 10.0, background),
              0)
        << "nothing beside the area";
}

} // namespace
