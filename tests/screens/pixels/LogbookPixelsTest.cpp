// The logbook window drawn at the stage's size: a statistic of two values draws its line inside
// the graph's 467 x 337 drawing area and nowhere beside it; the page tabs show their captions
// inside their faces, the open page's tab checked; the close and info buttons and the advisor's
// event marks draw pictures of their own; the balance's columns are headed by their periods.
#include "ClipBoxes.h"
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieView.h"
#include "screens/logbook/GuiLogbook.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/ScreenHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using NGFxGUI::GuiLogbook;
using ScreenPixelTest::clipBox;
using ScreenPixelTest::ClipBox;
using ScreenPixelTest::differing;
using ScreenPixelTest::inkOnGround;
using ScreenPixelTest::inkOnFace;
using ScreenPixelTest::pixelsIn;
using ScreenPixelTest::ScreenPicture;

// The drawing call and the position queries in global() share this path, so the origin that is
// measured belongs to the clip that was drawn into.
constexpr const char* kGraph = "_level0.logbook.dialog.statistik.statistik.statistik";
// Ends in a dot so that a path below the dialog can be appended directly.
constexpr const char* kDialog = "_level0.logbook.dialog.";

// m_movie is null until open() has run, and box() and global() dereference it unchecked, so each
// test calls open() first and asserts its result.
class LogbookPixels : public ScreenPixelTest::ScreenPixels {
protected:
    // Creates the movie and looks the screen up by the CRC-32 of its clip path, so that string has
    // to match the path exactly. A movie that can't be created gives null.
    GuiLogbook* open()
    {
        m_movie = player().createMovie("ui/GuiLogbook.swf", nullptr, true, 4, 0);
        if (m_movie == nullptr) {
            return nullptr;
        }
        return NGFxGUI::guiCast<GuiLogbook>(m_movie->findElement(NGFxGUI::crc32("_level0.logbook")));
    }
    // Calls the movie's function of that name with the graph's path as its single argument and
    // reads the answer as a number. The span only points at the local path, which therefore has to
    // live until the call returns.
    double global(const char* function) const
    {
        movie::Value position;
        const movie::Value path = movie::Value::fromUtf8(kGraph);
        m_movie->instance()->invoke(function, std::span<const movie::Value>(&path, 1), &position);
        return position.toNumber();
    }
    // Takes a path below the dialog: "bg.button_exit" is looked up as
    // "_level0.logbook.dialog.bg.button_exit".
    ClipBox box(const std::string& path) const { return clipBox(*m_movie->instance(), kDialog + path); }
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
};

TEST_F(LogbookPixels, TwoValuesDrawTheirLineInsideTheGraphArea)
{
    GuiLogbook* screen = open();
    ASSERT_NE(screen, nullptr);
    // The advisor page is open at the start, so the pages are switched by hand here, leaving the
    // statistic without the other two clips over it.
    screen->setVariableBool("dialog.statistik._visible", true);
    screen->setVariableBool("dialog.empty._visible", false);
    screen->setVariableBool("dialog.berater._visible", false);
    // 100 and 900 are given both as limits and as the two values of the only series, so the line
    // has to climb through the full height of the area, from the lower left to the upper right.
    NGFxGUI::drawStatisticGraph(screen, kGraph, 1, 1, 100, 900, {{100, 900}});
    const ScreenPicture picture = draw({m_movie->instance()}, "statistic");
    ASSERT_FALSE(picture.empty());

    // The drawing area: 467 wide, from 33 below the graph clip's top, 337 high.
    const double x = global("getGlobalXPos");
    const double y = global("getGlobalYPos") + GuiLogbook::kGraphTop;
    // Sampled well below the line: on a straight rise across 467 x 337 the line at x = 400 is
    // about 48 from the top, far from y = 300.
    const D3DCOLOR background = picture.at(x + 400.0, y + 300.0);
    // Ten pixels are left off at each edge, so that only what lies inside the area counts and not
    // something drawn along its border.
    EXPECT_GT(picture.inked(x + 10.0, y + 10.0, x + GuiLogbook::kGraphWidth - 10.0,
                            y + GuiLogbook::kGraphHeight - 10.0, background),
              100)
        << "the line from the minimum at the left to the maximum at the right";
    // At x = 150 the rising line is still about 229 from the top, so the corner down to y = 100
    // must be empty. A falling line would cross it.
    EXPECT_EQ(picture.inked(x + 10.0, y + 10.0, x + 150.0, y + 100.0, background), 0)
        << "above the rising line on the left: nothing";
    EXPECT_EQ(picture.inked(x + GuiLogbook::kGraphWidth + 20.0, y + 10.0, x + GuiLogbook::kGraphWidth + 60.0,
                            y + GuiLogbook::kGraphHeight - 10.0, background),
              0)
        << "nothing beside the area";
}

TEST_F(LogbookPixels, ThePageTabsShowTheirCaptionsOnTheirFacesAndTheOpenPagesTabIsChecked)
{
    // Only the movie that open() stores is needed here; the pages stay as they are after opening.
    ASSERT_NE(open(), nullptr);
    const ScreenPicture picture = draw({m_movie->instance()}, "tabs");
    ASSERT_FALSE(picture.empty());
    const char* tabs[] = {"bg.buttons_oben.button_0", "bg.buttons_oben.button_1", "bg.buttons_unten.button_0",
                          "bg.buttons_unten.button_1", "bg.buttons_unten.button_2"};
    for (const char* tab : tabs) {
        const ClipBox button = box(tab);
        EXPECT_GT(inkOnFace(picture, button), 40) << tab << ": its caption";
        // Below the tab the window's background: nothing of the caption reaches past the face.
        const double below = button.y + button.height + 2.0;
        // The strip covers the rows from 2 to 10 below the tab and takes its background from its
        // own left edge at half height, so the test needs no fixed window colour.
        EXPECT_EQ(picture.inked(button.x, below, button.x + button.width, below + 8.0,
                                picture.at(button.x, below + 4.0)),
                  0)
            << tab;
    }
    // The advisor page opens first: its tab is checked, the missions' is not.
    const ClipBox advisor = box("bg.buttons_oben.button_0");
    const ClipBox missions = box("bg.buttons_oben.button_1");
    // A single pixel 4 in from the corner stands for the face, away from the caption.
    EXPECT_NE(picture.at(advisor.x + 4.0, advisor.y + 4.0), picture.at(missions.x + 4.0, missions.y + 4.0))
        << "the checked face";
}

TEST_F(LogbookPixels, TheCloseAndInfoButtonsAndTheAdvisorsEventMarksDrawPicturesOfTheirOwn)
{
    GuiLogbook* screen = open();
    ASSERT_NE(screen, nullptr);
    movie::MovieView& view = *m_movie->instance();
    screen->setVariableBool("dialog.berater._visible", true);
    screen->setVariableBool("dialog.empty._visible", false);
    // A full path from the root, because the view is addressed directly below, whereas the
    // screen's own setters take paths relative to its clip.
    const std::string item = std::string(kDialog) + "berater.list_berater.list_item_0";
    const std::string row = item + ".button_set.";
    // The row and its icons are shown by hand, as the test gives the list no entries of its own.
    view.setVariable(item + "._visible", movie::Value(true));
    const char* events[] = {"fire", "rats", "storm", "church", "route"};
    for (int i = 0; i < 5; ++i) {
        // The clips count from 1 and the events from 0: "fire" at index 0 goes to icon_event_1,
        // "route" at index 4 to icon_event_5.
        const std::string icon = row + "icon_event_" + std::to_string(i + 1);
        view.setVariable(icon + "._visible", movie::Value(true));
        // Each icon is sent to the frame labelled with its event. This has to happen before the
        // draw below, which takes all five in one picture.
        view.invoke(icon + ".icon.gotoAndStop", {movie::Value::fromUtf8(events[i])});
    }
    const ScreenPicture picture = draw({m_movie->instance()}, "icons");
    ASSERT_FALSE(picture.empty());

    const ClipBox close = box("bg.button_exit");
    const ClipBox info = box("bg.button_info");
    EXPECT_GT(inkOnFace(picture, close), 60) << "the close button's picture";
    EXPECT_GT(inkOnFace(picture, info), 60) << "the info button's picture";
    // The info button is read from its own corner but at the close button's size, so that both
    // pixel lists have the same length and are compared position by position.
    EXPECT_GT(differing(pixelsIn(picture, close), pixelsIn(picture, {info.x, info.y, close.width, close.height})), 40)
        << "close and info look alike";

    std::vector<std::vector<D3DCOLOR>> marks;
    for (int i = 0; i < 5; ++i) {
        const std::vector<D3DCOLOR> pixels = pixelsIn(picture, clipBox(view, row + "icon_event_" + std::to_string(i + 1)));
        EXPECT_GT(inkOnGround(pixels), 50) << events[i] << ": its picture";
        // Each mark is compared with those before it, which covers every pair once: 0 + 1 + 2 + 3
        // + 4 = 10 comparisons. Marks are stored in the order of the events, so index k names the
        // right one in the message.
        for (std::size_t k = 0; k < marks.size(); ++k) {
            EXPECT_GT(differing(pixels, marks[k]), 30) << events[i] << " looks like " << events[k];
        }
        marks.push_back(pixels);
    }
}

TEST_F(LogbookPixels, TheBalancesColumnsHaveTheirPeriodsPicturesAndNames)
{
    GuiLogbook* screen = open();
    ASSERT_NE(screen, nullptr);
    // The balance is shown by hand in place of the advisor page, as in the statistic's test.
    screen->setVariableBool("dialog.bilanz._visible", true);
    screen->setVariableBool("dialog.empty._visible", false);
    screen->setVariableBool("dialog.berater._visible", false);
    const ScreenPicture picture = draw({m_movie->instance()}, "balance");
    ASSERT_FALSE(picture.empty());
    const ClipBox panel = box("bg");
    // Taken 3 pixels inside the corner of the panel, this one colour is the ground against which
    // every heading and name below is counted.
    const D3DCOLOR ground = picture.at(panel.x + 3.0, panel.y + 3.0);
    for (const char* part : {"icon_30", "head_30", "icon_10", "head_10", "chart_0.text_name", "chart_9.text_name"}) {
        const ClipBox head = box(std::string("bilanz.einnahmen_ausgaben.") + part);
        EXPECT_GT(picture.inked(head.x, head.y, head.x + head.width, head.y + head.height, ground), 40) << part;
    }
    const ClipBox days30 = box("bilanz.einnahmen_ausgaben.head_30");
    const ClipBox days10 = box("bilanz.einnahmen_ausgaben.head_10");
    // As with the buttons, the second heading is read at the first one's size to keep the two
    // lists equally long.
    EXPECT_GT(differing(pixelsIn(picture, days30), pixelsIn(picture, {days10.x, days10.y, days30.width, days30.height})),
              20)
        << "the two periods' names";
}

} // namespace
