// The screens' shared helpers over a movie with the standard dialog frame: the frame's layout,
// the empty-list panel and scroll masks, shadow presets, the order display of fleet rows, the
// chart and minimap drawn through the movie's functions, small texts and the conversions.
#include "GuiFixture.h"

#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/ScreenHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace GuiTest {
namespace {

using movie::Value;
using NGFxGUI::GuiTextField;
using NGFxGUI::GuiTextFieldUtility;

class ScreenHelpersTest : public MovieFixture {
protected:
    // The template texts are made up so that the output tells which template was used and where
    // its arguments went: "yard %1 %2" cannot be mistaken for "%1 in %2". The reference to the
    // screen is handed to add(), and the fixture keeps a plain pointer.
    ScreenHelpersTest()
    {
        movie->attachView(fixtureView("ui/GuiHelpers.swf"));
        m_table = l10ntest::buildTable(l10ntest::Layout::Wide,
                                       {{"ID_GUI_ORDER_ON_ROUTE_NUM", u"%1 in %2"},
                                        {"ID_GUI_ORDER_ON_ROUTE", u"at sea"},
                                        {"ID_GUI_ORDER_ANCHORED_NUM", u"yard %1 %2"},
                                        {"ID_GUI_ORDER_BATTLE", u"battle"},
                                        {"ID_GUI_ORDER_OUTGOING", u"outgoing"},
                                        {"ID_GUI_ORDER_EMERGENCY", u"emergency"},
                                        {"ID_GUI_KONVOI_EXPEDITION", u"expedition"},
                                        {"ID_GUI_TEXT_COLOR", u"<font color='#%1'>%2</font>"},
                                        {"ID_FMT_PING", u"%1 ms"},
                                        {"ID_GUI_TT_ICON_TMPL", u"[%1|%2]"},
                                        {"ID_GUI_TT_ICON_LINE_TMPL", u"%1:%2"},
                                        {"ID_GUI_TT_ICON_LINE_TMPL_END", u",%1:%2"},
                                        {"ID_GUI_TT_ICON_BUILDING_03", u"B3"},
                                        {"ID_GUI_TT_ICON_BUILDING_07", u"B7"},
                                        {"ID_GUI_TTTI_03", u"T3"},
                                        {"ID_GUI_TTTI_07", u"T7"}});
        m_handle = NL10nIntern::CL10nLib::instance().loadMemory(m_table.data(), m_table.size());
        EXPECT_NE(m_handle, nullptr);
        screen = add(Core::makeRef<NotingScreen>("_level0.screen"));
        movie->setScreen(screen);
    }
    // Takes the table out of the shared library instance again, so the next test's table does not
    // meet this one.
    ~ScreenHelpersTest() override
    {
        if (m_handle != nullptr) {
            NL10nIntern::CL10nLib::instance().unload(m_handle);
        }
    }

    // Reads back from the movie, by a path relative to the screen. The tests thus check what a
    // helper really wrote into the clips.
    Value variable(const std::string& member) const { return view().getVariable("_level0.screen." + member); }
    double number(const std::string& member) const { return variable(member).toNumber(); }
    bool shown(const std::string& member) const { return variable(member + "._visible").toBool(); }

    NotingScreen* screen = nullptr;

private:
    l10ntest::Bytes m_table;
    NL10nIntern::TableHandle m_handle = nullptr;
};

TEST_F(ScreenHelpersTest, TheDialogBackgroundFollowsTheContentHeightUpToTheLongestFrame)
{
    // For 500 the mask comes out 4 shorter, the middle part 84 shorter, and the bottom piece
    // starts 24 above the given height.
    NGFxGUI::setDialogBackgroundHeight(500.0, screen);
    EXPECT_EQ(number("dialog.bg.mask._height"), 496.0);
    EXPECT_EQ(number("dialog.bg.middle._height"), 416.0);
    EXPECT_EQ(number("dialog.bg.bottom._y"), 476.0);

    struct Case {
        double height;
        bool maskShown;
        double maskHeight;
        double bottom;
    };
    // 883 is the last height with a mask: the bottom piece sits at 883 and the mask is 34 shorter,
    // 849. From 884 on the mask is hidden and the bottom piece goes to 806.
    for (const Case c : {Case{884.0, false, 496.0, 806.0}, Case{883.0, true, 849.0, 883.0}}) {
        // Both values are set anew for each case, because the first case hides the mask and the
        // second must not inherit that. The known 496 also shows whether a height was written.
        view().setVariable("_level0.screen.dialog.bg.mask._visible", Value(true));
        view().setVariable("_level0.screen.dialog.bg.mask._height", Value(496.0));
        NGFxGUI::layoutDialogBackground(true, c.height, screen, nullptr);
        EXPECT_EQ(shown("dialog.bg.mask"), c.maskShown) << c.height;
        EXPECT_EQ(number("dialog.bg.mask._height"), c.maskHeight) << c.height << ": a hidden mask keeps its height";
        EXPECT_EQ(number("dialog.bg.bottom._y"), c.bottom) << c.height;
        EXPECT_TRUE(shown("dialog.bg.button_info"));
    }
    auto close = Core::makeRef<NGFxGUI::GuiButton>("_level0.screen.close", 3, 0, nullptr);
    // Counted after the button exists, so that only the connections made by the layout call are
    // compared.
    const std::size_t connected = movie->connections().size();
    NGFxGUI::layoutDialogBackground(false, 400.0, screen, close.get());
    EXPECT_FALSE(shown("dialog.bg.button_info"));
    EXPECT_EQ(close->getTooltipId(), NGFxGUI::kCloseButtonTooltip);
    EXPECT_EQ(close->tooltipData(), NGFxGUI::kCloseButtonTooltip);
    EXPECT_EQ(movie->connections().size(), connected + 2) << "the tooltip follows the close button's focus and its loss";

    NGFxGUI::setDialogBackgroundHeight(100.0, nullptr); // no screen: nothing to do
    NGFxGUI::layoutDialogBackground(false, 100.0, nullptr, close.get());
}

TEST_F(ScreenHelpersTest, TheButtonBarTypesHideTheirPartsAndCentreTheUpperBar)
{
    // The order of this list is the order of the letters in the cases below.
    const std::array<const char*, 8> parts = {"buttons_oben", "buttons_oben.button_1", "buttons_oben.button_2",
                                              "buttons_unten", "over_3", "over_6", "woodboard", "button_info"};
    // Each button hidden in the upper bar moves the bar right by 50, a sixth of its width of 300:
    // one hidden button gives 150, two give 200. Types 0 to 3 hide the lower bar and put the
    // picture at 0. Types 4 to 7 show it and put the picture at 40, the distance between the two
    // frames.
    struct Case {
        std::int32_t type;
        std::string hidden; // one letter per part hidden, '.' shown
        double barX;
        double picY; // illustrated
    };
    // The upper bar is 300 wide at x 100; the frames lie at y 700 and 740.
    const Case cases[] = {
        {0, "X..XXXX.", 100.0, 0.0}, {1, ".XXX.X..", 200.0, 0.0}, {2, "..XX.X..", 150.0, 0.0},
        {3, "...X.X..", 100.0, 0.0}, {4, ".XX.X...", 200.0, 40.0}, {5, "..X.X...", 150.0, 40.0},
        {6, "....X...", 100.0, 40.0}, {7, "........", 100.0, 40.0},
    };
    for (const Case& c : cases) {
        // A fresh view for each type, so that parts hidden or moved by the type before do not
        // carry over. The screen has to be bound again because its clip belonged to the old view.
        movie->attachView(fixtureView("ui/GuiHelpers.swf"));
        screen->bindClip();
        NGFxGUI::layoutDialogButtonBars(screen, c.type, true, true, nullptr);
        std::string hidden;
        for (const char* part : parts) {
            // The flag read is the part's own, not that of its parent: type 0 hides the upper bar,
            // yet its two buttons still count as shown.
            hidden += shown(std::string("dialog.bg.") + part) ? '.' : 'X';
        }
        EXPECT_EQ(hidden, c.hidden) << "type " << c.type;
        EXPECT_EQ(number("dialog.bg.buttons_oben._x"), c.barX) << "type " << c.type;
        EXPECT_EQ(number("dialog.illu.pic._y"), c.picY) << "type " << c.type;
    }
    movie->attachView(fixtureView("ui/GuiHelpers.swf"));
    auto close = Core::makeRef<NGFxGUI::GuiButton>("_level0.screen.close", 3, 0, nullptr);
    // Type 7 would move an illustrated picture to 40, so the 5 found below is the value from the
    // movie, left untouched.
    NGFxGUI::layoutDialogButtonBars(screen, 7, false, false, close.get());
    EXPECT_FALSE(shown("dialog.bg.button_info"));
    EXPECT_EQ(number("dialog.illu.pic._y"), 5.0) << "not illustrated: the picture stays";
    EXPECT_EQ(close->getTooltipId(), NGFxGUI::kCloseButtonTooltip);
}

TEST_F(ScreenHelpersTest, TheScrollMaskNeedsThirtyPixelsAndTheEmptyPanelSitsAboveItsBottom)
{
    // The cover goes 20 above the given bottom, and the mask reaches from its own y of 100 down to
    // the cover. A bottom of 150 gives a cover at 130 and a mask of 30, just enough. 149 would
    // leave 29, so the panel is hidden and mask and cover keep the movie's 400 and 0.
    struct Case {
        double bottom;
        bool shown;
        double maskHeight;
        double coverY;
    };
    // The panel's mask lies at y 100.
    for (const Case c : {Case{149.0, false, 400.0, 0.0}, Case{150.0, true, 30.0, 130.0}}) {
        // The flag starts as the opposite of what is expected, so the helper must change it in
        // both cases.
        view().setVariable("_level0.screen.dialog.empty.bg_pic._visible", Value(!c.shown));
        NGFxGUI::updateScrollMask(c.bottom, screen, "dialog.empty.bg_pic");
        EXPECT_EQ(shown("dialog.empty.bg_pic"), c.shown) << c.bottom;
        EXPECT_EQ(number("dialog.empty.bg_pic.mask._height"), c.maskHeight) << c.bottom;
        EXPECT_EQ(number("dialog.empty.bg_pic.abdeckung._y"), c.coverY) << c.bottom;
    }

    // This field is not added to the movie's elements, so it gets its movie and its clip by hand.
    auto field = Core::makeRef<GuiTextField>("_level0.screen.emptytext");
    field->setMovie(movie.get());
    field->bindClip();
    // A y of 0 asks the helper to work out the place from the height of the text.
    NGFxGUI::showEmptyListText(field.get(), screen, true, 0.0, Core::WideString(u"No ships<br>here"));
    EXPECT_TRUE(shown("dialog.empty"));
    EXPECT_EQ(field->text(), u"No ships<br>here");
    EXPECT_EQ(field->alignment(), GuiTextField::kAlignCenter);
    // The height is read from the movie, as it depends on the font. With a height of 50, for
    // example, the text would start at 620, the cover at 600 and the mask would be 500 high.
    const double textHeight = number("emptytext.textfeld.textHeight");
    ASSERT_GT(textHeight, 30.0) << "two lines of size 20";
    EXPECT_EQ(number("emptytext._y"), 670.0 - textHeight) << "the text ends at 670";
    EXPECT_EQ(number("dialog.empty.bg_pic.abdeckung._y"), 670.0 - textHeight - 20.0);
    EXPECT_EQ(number("dialog.empty.bg_pic.mask._height"), 670.0 - textHeight - 120.0);

    // Without a field the text height counts as 0, so the cover lies at 670 less 20.
    NGFxGUI::showEmptyListText(nullptr, screen, true, 0.0, Core::WideString());
    EXPECT_EQ(number("dialog.empty.bg_pic.abdeckung._y"), 650.0) << "without a text the panel ends at 670";
    // The given y takes the place of the computed one, and the same 20 are taken off.
    NGFxGUI::showEmptyListText(nullptr, screen, true, 400.0, Core::WideString());
    EXPECT_EQ(number("dialog.empty.bg_pic.abdeckung._y"), 380.0) << "a given y is used as it is";
    NGFxGUI::showEmptyListText(field.get(), screen, false, 0.0, Core::WideString(u"unused"));
    EXPECT_FALSE(shown("dialog.empty"));
    EXPECT_EQ(field->text(), u"No ships<br>here") << "hiding leaves the text";
}

TEST_F(ScreenHelpersTest, ShadowPresetsSetTheFilterAndUnknownOnesClearIt)
{
    auto field = Core::makeRef<GuiTextField>("_level0.screen.emptytext");
    field->setMovie(movie.get());
    field->bindClip();
    struct Case {
        std::uint32_t preset;
        // The fractions are written as float literals and widened, because the presets reach the
        // movie that way. A plain 2.3 is a different double from 2.3f and would fail the exact
        // comparison.
        double blurY, strength, distance, alpha;
    };
    // The presets 0 and 9 run after the others, so their zeros show that an earlier filter is
    // cleared. The angle of 45 stays the same even then.
    const Case cases[] = {{1, 2.3f, 1.8f, 2.0, 100.0}, {2, 0.1f, 0.8f, 2.0, 74.0}, {3, 15.9f, 10.0, 0.0, 0.6f},
                          {4, 50.9f, 20.0, 0.0, 0.9f}, {0, 0.0, 0.0, 0.0, 0.0},     {9, 0.0, 0.0, 0.0, 0.0}};
    for (const Case& c : cases) {
        NGFxGUI::applyTextShadowPreset(field.get(), c.preset);
        EXPECT_EQ(number("emptytext.textfeld.shadowBlurY"), c.blurY) << c.preset;
        EXPECT_EQ(number("emptytext.textfeld.shadowStrength"), c.strength) << c.preset;
        EXPECT_EQ(number("emptytext.textfeld.shadowDistance"), c.distance) << c.preset;
        EXPECT_EQ(number("emptytext.textfeld.shadowAlpha"), c.alpha) << c.preset << ": the alpha as the preset gives it";
        EXPECT_EQ(number("emptytext.textfeld.shadowAngle"), 45.0);
    }
    NGFxGUI::applyTextShadowPreset(nullptr, 1);
}

TEST_F(ScreenHelpersTest, TheOrderDisplayShowsTheRowsStatusWithItsIcon)
{
    // The field is created straight on the movie and registered under the CRC of its path, so the
    // plain pointer is not released here.
    GuiTextFieldUtility* field = GuiTextFieldUtility::createOnMovie("_level0.screen.row.order", movie.get());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(movie->findElement(NGFxGUI::crc32("_level0.screen.row.order")), field) << "registered by its path";
    EXPECT_EQ(field->parentWidth(), 300.0);
    // The town selects between the two names. For type 0 a town of 3 uses the row's own name,
    // while -1 takes the other one, Visby, and also writes it into the name. Type 2 with town 0
    // shows Visby as well but leaves the name alone. Without a value type 0 shows just "?", and
    // types 1 and 6 without a town give "at sea" as both text and name.
    struct Case {
        std::uint32_t type;
        bool hasValue;
        std::int32_t town;
        std::u16string text;
        const char* icon;
        std::u16string name; // afterwards
    };
    const Case cases[] = {
        {0, true, 3, u"Riga in 2.5", "reise", u"Riga"},
        {0, true, -1, u"Visby in 2.5", "reise", u"Visby"},
        {0, false, 3, u"?", "reise", u"Riga"},
        {10, true, 3, u"Riga in 2.5", "weg", u"Riga"},
        {1, false, -1, u"at sea", "anker", u"at sea"},
        {1, false, 3, u"Riga", "anker", u"Riga"},
        {11, false, 3, u"Riga", "stadt", u"Riga"},
        {2, true, 1, u"Riga", "route", u"Riga"},
        {2, true, 0, u"Visby in 2.5", "route", u"Riga"},
        {3, true, 3, u"yard Riga 2.5", "werft", u"Riga"},
        {4, false, 3, u"battle", "kampf", u"Riga"},
        {5, false, 3, u"Riga", "schutz", u"Riga"},
        {6, false, -1, u"at sea", "pirat", u"at sea"},
        {7, false, 3, u"Visby in outgoing", "reise", u"Riga"},
        {8, false, 3, u"emergency", "werft", u"Riga"},
        {9, false, 3, u"expedition", "route", u"Riga"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, because the call may overwrite it and the next case counts on
        // Riga.
        Core::WideString name(u"Riga");
        NGFxGUI::setRouteOrderIcon(field, c.type, name, Core::WideString(u"Visby"), c.hasValue, 2.5, c.town);
        EXPECT_EQ(field->text(), c.text) << "type " << c.type << " town " << c.town;
        EXPECT_EQ(view().labelOf("_level0.screen.row.icon"), c.icon) << "type " << c.type;
        EXPECT_EQ(name.view(), c.name) << "type " << c.type;
    }
    Core::WideString name(u"Riga");
    // The text and icon expected below are those of type 9, the last case of the table, so they
    // prove that nothing was written.
    NGFxGUI::setRouteOrderIcon(field, 12, name, Core::WideString(u"Visby"), true, 1.0, 3);
    EXPECT_EQ(field->text(), u"expedition") << "a status above 11 changes nothing";
    EXPECT_EQ(view().labelOf("_level0.screen.row.icon"), "route");

    // The new width is set in the movie behind the field's back; readParentBounds() is what brings
    // it into the field.
    view().setVariable("_level0.screen.row._width", Value(320.0));
    field->readParentBounds();
    EXPECT_EQ(field->parentWidth(), 320.0);
}

TEST_F(ScreenHelpersTest, SmallTextsFillTheirTemplates)
{
    EXPECT_EQ(NGFxGUI::formatInteger(-42).view(), u"-42");
    // The colour is written in lower-case hex from its numeric value, so the zero top byte leaves
    // no trace.
    EXPECT_EQ(NGFxGUI::formatColoredText(0x00D50023, Core::WideString(u"loss")).view(),
              u"<font color='#d50023'>loss</font>");
    EXPECT_EQ(NGFxGUI::formatColoredText(0xA, Core::WideString(u"x")).view(), u"<font color='#a'>x</font>")
        << "no leading zeros";
    EXPECT_EQ(NGFxGUI::formatPing(85).view(), u"85 ms");

    const Core::WideString title(u"Hall");
    // With no entries the title comes back bare, without the brackets of the template.
    EXPECT_EQ(NGFxGUI::buildIconTooltipText({}, title).view(), u"Hall");
    // An entry's number is padded to two digits to form its keys, so 3 looks up the texts ending
    // in 03. The first line uses the plain template and gives "B3:T3", the next one the template
    // with the leading comma, ",B7:T7". Joined, they are the second argument of the outer
    // template.
    const std::int32_t entries[] = {3, 7};
    EXPECT_EQ(NGFxGUI::buildIconTooltipText(entries, title).view(), u"[Hall|B3:T3,B7:T7]");
}

TEST(ScreenHelpers, APirateRowIsClearedWhole)
{
    // The fields start out neither zero nor empty, so one forgotten by the reset would be noticed.
    NGFxGUI::PirateRow row{4, 5, 6, 7, Core::WideString(u"Klaus"), Core::WideString(u"North Sea"),
                           Core::WideString(u"Baltic"), true};
    NGFxGUI::resetPirateRow(row);
    EXPECT_EQ(std::vector<std::int32_t>({row.id, row.date, row.link, row.bounty}), std::vector<std::int32_t>(4, 0));
    EXPECT_TRUE(row.name.view().empty() && row.seaArea.view().empty() && row.hideoutArea.view().empty());
    EXPECT_FALSE(row.active);
}

TEST_F(ScreenHelpersTest, TheChartDrawsTheGridAndOneLineBetweenEachPairOfValuesInTheSeriesColour)
{
    const char* path = "_level0.screen.chart";
    // Fourteen series are two more than the twelve colours of their own checked below, so the last
    // two show what happens beyond them.
    std::vector<std::vector<std::int32_t>> series(14, std::vector<std::int32_t>{0, 100});
    series[0] = {0, 50, 100};
    series[1] = {7}; // one value: no line
    // Drops the calls made so far, so the indices below count from the first call of the graph.
    view().clearCallLog();
    // With 12 and 4 the width is split into 48 steps, and the grid gets 12 + 1 = 13 columns.
    NGFxGUI::drawStatisticGraph(screen, path, 12, 4, 0, 100, series);
    const Lines& calls = view().callLog();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "clearStatistik(\"_level0.screen.chart\")");
    EXPECT_TRUE(calls[1].starts_with("drawStatistikGrid(\"_level0.screen.chart\", 0, 0, 467, 403, 13, ")) << calls[1];
    EXPECT_EQ(calls.size(), 2u + 2u + 12u) << "two lines of the first series, one of each of the twelve others";

    const auto& lines = view().findNode(path)->drawings.at("statistik");
    // The grid takes the indices 0 to 14 and the first series 15 and 16. The second series draws
    // nothing, so index 17 belongs to the third, 26 to the twelfth and 28 to the fourteenth.
    ASSERT_EQ(lines.size(), 2u + 13u + 14u) << "the grid's two edges and thirteen columns, then the series";
    EXPECT_EQ(lines[0].colour, 0x744F35u) << "the grid";
    EXPECT_EQ(lines[0].alpha, 1.0);
    const double step = 467.0 / 48.0;
    const movie::DrawnLine& first = lines[15];
    EXPECT_EQ(first.x0, 0.0);
    EXPECT_EQ(first.y0, 370.0);
    EXPECT_EQ(first.x1, step);
    // Values are scaled between the bounds onto 337 pixels, upwards from y 370: 0 lies at 370, 50
    // at 201.5 and 100 at 33.
    EXPECT_EQ(first.y1, 370.0 - 337.0 * 0.5);
    EXPECT_EQ(first.colour, 0xFFFF00u);
    EXPECT_EQ(lines[16].x0, step);
    EXPECT_EQ(lines[16].y1, 33.0);
    EXPECT_EQ(lines[17].colour, 0x00FF00u) << "the third series; the second drew nothing";
    EXPECT_EQ(lines[26].colour, 0x008080u) << "the twelfth series";
    EXPECT_EQ(lines[27].colour, 0x808080u) << "the thirteenth";
    EXPECT_EQ(lines[28].colour, 0x808080u) << "the fourteenth";

    view().clearCallLog();
    // A range of 0 cannot be divided by, so the series are skipped. The 15 lines left are the grid
    // alone, which shows that the earlier series were wiped first.
    NGFxGUI::drawStatisticGraph(screen, path, 12, 4, 50, 50, series);
    EXPECT_EQ(view().callLog().size(), 2u) << "equal bounds have no scale: cleared and gridded, no lines";
    EXPECT_EQ(view().findNode(path)->drawings.at("statistik").size(), 15u);
}

TEST_F(ScreenHelpersTest, TheMinimapDrawsClosedOutlinesAndSinglePointShipsAsRectangles)
{
    const NGFxGUI::MinimapPoint a{1.0f, 0.0f, 1.0f, 1.0f};
    const NGFxGUI::MinimapPoint b{0.5f, 0.0f, -1.0f, 1.0f};
    const NGFxGUI::MinimapPoint c{-1.0f, 9.0f, 0.0f, 1.0f};
    // One point gives a rectangle, three points give three lines and no points give nothing. With
    // the clearing call that makes the five calls expected below.
    const std::vector<NGFxGUI::MinimapShip> ships = {
        {{a}, 1, 0x80FF0000u, 6},
        {{a, b, c}, 3, 0xFF00FF00u, 4},
        {{}, 0, 0xFFFFFFFFu, 4},
    };
    view().clearCallLog();
    NGFxGUI::drawMinimapShips(screen, ships);
    const Lines& calls = view().callLog();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0], "clearMinimapShips(\"_level0.hud.board_r.minimap_ships\")");
    EXPECT_TRUE(calls[1].starts_with("drawMinimapShipsRect(")) << calls[1];
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_TRUE(calls[i].starts_with("drawMinimapLine(")) << calls[i];
    }
    const auto& rects = view().findNode("_level0.hud.board_r.minimap_ships")->drawings.at("minimapShips");
    ASSERT_EQ(rects.size(), 1u);
    // Multiplied as float and only then widened, like the value handed to the movie; a product in
    // double would differ in its last digits.
    EXPECT_EQ(rects[0].x0, static_cast<double>(246.7f * 1.0f));
    EXPECT_EQ(rects[0].y1, static_cast<double>(185.1f * 1.0f) + 6.0);
    // The ship's colour 0x80FF0000 is split in two: the low three bytes are the colour and the top
    // byte becomes the alpha, 0.5.
    EXPECT_EQ(rects[0].colour, 0xFF0000u);
    EXPECT_EQ(rects[0].alpha, 0.5);
    EXPECT_EQ(rects[0].width, 6.0);
    const auto& outline = view().findNode("_level0.hud.board_r.minimap_ships")->drawings.at("minimapLines");
    ASSERT_EQ(outline.size(), 3u);
    EXPECT_EQ(outline[2].x0, static_cast<double>(246.7f * -1.0f));
    EXPECT_EQ(outline[2].x1, static_cast<double>(246.7f * 1.0f)) << "closed back to the first point";
    EXPECT_EQ(outline[2].y1, static_cast<double>(185.1f * 1.0f));
    EXPECT_EQ(outline[2].colour, 0x00FF00u);
    // The line width is fixed: this ship's last field is 4 and plays no part in it.
    EXPECT_EQ(outline[2].width, 1.5);

    view().clearCallLog();
    // The frame is closed like any outline, so its only point is joined to itself. Together with
    // the clearing that makes two calls.
    const NGFxGUI::MinimapPoint single[] = {b};
    NGFxGUI::drawMinimapFrame(screen, "_level0.hud.board_r.minimap_frame", single);
    ASSERT_EQ(view().callLog().size(), 2u);
    const auto& frame = view().findNode("_level0.hud.board_r.minimap_frame")->drawings.at("minimapLines");
    ASSERT_EQ(frame.size(), 1u) << "a single point gives one line to itself";
    EXPECT_EQ(frame[0].x0, frame[0].x1);
    EXPECT_EQ(frame[0].colour, 0xFEFBA6u);
}

TEST_F(ScreenHelpersTest, ConversionsOfViewPointsAndGlobalPositions)
{
    // An odd width shows how halves are cut: the centre lies at 683.5 and becomes 683.
    player->displayWidth = 1367;
    player->displayHeight = 1024;
    player->uiScale = 1.0;
    struct Case {
        float x, y;
        std::int32_t px, py;
    };
    // View coordinates run from -1 to 1 with y pointing up, while screen y points down. So (-1, 1)
    // is the top left corner and (1, -1) the bottom right.
    for (const Case c : {Case{-1.0f, 1.0f, 0, 0}, Case{1.0f, -1.0f, 1367, 1024}, Case{0.0f, 0.0f, 683, 512}}) {
        const NGFxGUI::ScreenPoint point = NGFxGUI::viewToScreen(c.x, c.y, player.get());
        EXPECT_EQ(point.x, c.px) << c.x;
        EXPECT_EQ(point.y, c.py) << c.y;
    }
    player->displayWidth = 1000;
    player->uiScale = 0.5;
    // A display width of 1000 divided by the scale of 0.5 gives 2000.
    EXPECT_EQ(NGFxGUI::viewToScreen(1.0f, 1.0f, player.get()).x, 2000) << "the logical size, before the scale";

    auto row = add(Core::makeRef<NGFxGUI::GuiElement>("_level0.screen.row"));
    const std::optional<NGFxGUI::LocalPoint> local = NGFxGUI::globalToLocal(row, {60.0f, 45.0f});
    ASSERT_TRUE(local);
    EXPECT_EQ(local->x, 10.0f);
    EXPECT_EQ(local->y, 5.0f);
    // It has the same path as the row above but was not added to a movie, so it has no clip to
    // convert with.
    NGFxGUI::GuiElement unbound("_level0.screen.row");
    EXPECT_FALSE(NGFxGUI::globalToLocal(&unbound, {1.0f, 1.0f}));
    EXPECT_FALSE(NGFxGUI::globalToLocal(nullptr, {1.0f, 1.0f}));
}

// Sets the zone for the test's span; the previous zone comes back at its end.
class ZoneScope {
public:
    // The zone is a setting of the whole process, so code running in other threads would see it
    // too. The C library is told to read the variable again after each change.
    explicit ZoneScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            // Copied into a string, because the pointer from getenv() may no longer be valid once
            // setenv() has run.
            m_old = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope()
    {
        // A variable that was not set before is removed, not set to an empty text, which the C
        // library would take as UTC.
        if (m_old) {
            ::setenv("TZ", m_old->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> m_old;
};

TEST(ScreenHelpers, FileTimeStampsBecomeLocalCalendarTimes)
{
    // The zone names follow POSIX, where the sign counts westwards: "CET-1" is one hour ahead of
    // UTC and has no summer time. Stamp 0 is midnight of 1 January 2000 in that zone, and so 23:00
    // of the day before in UTC. The stamp is signed, and -1 lies one second earlier. 3723 seconds
    // are 1 hour, 2 minutes and 3 seconds.
    struct Case {
        const char* zone;
        std::int32_t stamp;
        NGFxGUI::LocalTime expected;
    };
    const Case cases[] = {
        {"CET-1", 0, {2000, 1, 1, 0, 0, 0}},
        {"UTC0", 0, {1999, 12, 31, 23, 0, 0}},
        {"CET-1", 86400 + 3723, {2000, 1, 2, 1, 2, 3}},
        {"UTC0", -1, {1999, 12, 31, 22, 59, 59}},
    };
    for (const Case& c : cases) {
        // Lives for one round of the loop, so the previous zone is back before the next case sets
        // its own.
        const ZoneScope zone(c.zone);
        const NGFxGUI::LocalTime t = NGFxGUI::timeStampToLocalTime(c.stamp);
        EXPECT_EQ(t.year, c.expected.year) << c.zone << " " << c.stamp;
        EXPECT_EQ(t.month, c.expected.month) << c.zone << " " << c.stamp;
        EXPECT_EQ(t.day, c.expected.day) << c.zone << " " << c.stamp;
        EXPECT_EQ(t.hour, c.expected.hour) << c.zone << " " << c.stamp;
        EXPECT_EQ(t.minute, c.expected.minute) << c.zone << " " << c.stamp;
        EXPECT_EQ(t.second, c.expected.second) << c.zone << " " << c.stamp;
    }
}

TEST(ScreenHelpers, LanguageCodesOfTheThreeKnownLocalesOnly)
{
    // The comparison is exact in case, so "dede" is unknown. An unknown, empty or null locale
    // gives a single space, not an empty text.
    struct Case {
        const char* locale;
        const char* code;
    };
    for (const Case c : {Case{"deDE", "de"}, Case{"enUS", "en"}, Case{"enGB", "en"}, Case{"dede", " "},
                         Case{"frFR", " "}, Case{"", " "}, Case{nullptr, " "}}) {
        // A null locale cannot be written to the message stream, so a word stands in for it.
        EXPECT_STREQ(NGFxGUI::languageCode(c.locale), c.code) << (c.locale != nullptr ? c.locale : "none");
    }
}

} // namespace
} // namespace GuiTest
