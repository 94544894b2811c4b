// The HUD's labels over the town view on its bundled movie: the projection onto the board, the
// building labels hidden with the option or outside the town view, the labels of a town's
// buildings seen through a stand-in view (at most fifteen, refilled when their number changes,
// moved otherwise), the trek and cart tooltips under the labels, and the citizen bubble that
// goes as soon as no citizen talks.
#include "support/MovieChecks.h"
#include "screens/seabattle/SeaBattleScreenFixture.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/UiBuildingIcon.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "l10n/LoadedTable.h"
#include "screens/hud/GuiHud.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/ScreenHelpers.h"
#include "support/TestWorld.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using NGFxGUI::GuiHud;

// Binds a HUD to its bundled movie, drives it directly and reads back what it wrote into the label
// clips. The first fixture supplies the movie and the HUD; the second adds a view, an observed
// town, the town view and the option, which is what labels need to show. Tests build in the town,
// then fill the labels with updateBuildingLabels or move them with placeBuildingLabels, and
// compare the clips with the building proxy's records. A changed view shift plays the camera, and
// a marker text put into a clip tells a refill from a move. The projection is tested alone on a
// bare player.
class HudLabels : public ScreenTest::SeaBattleScreens {
protected:
    HudLabels()
    {
        const std::string text = ScreenTest::bundledMovie("GuiHud.swf");
        m_hudMovie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 3, &client.proxies, player);
        movie::MovieReadResult result = movie::readMovie(text.data(), text.size());
        // A constructor cannot hold an ASSERT, so a movie that fails to read is reported here with
        // its error and the set-up goes on.
        EXPECT_TRUE(result.movie) << result.error;
        m_hudMovie->attachView(std::make_unique<movie::MovieView>(result.movie));
        // m_movie comes from the base fixture. Pointing it at the HUD's movie lets the tests write
        // clip variables there, next to the HUD that is being read.
        m_movie = m_hudMovie.get();
        hud = ScreenTest::makeScreen<GuiHud>("_level0.hud", {client.proxies, &client});
        m_hudMovie->addElement(hud.get(), hud->key());
        EXPECT_TRUE(hud->init());
    }
    ~HudLabels() override
    {
        // The order matters: the HUD lets go of its clip while the movie still exists, then the
        // fixture drops its references to the HUD and to the movie.
        hud->releaseClip();
        hud.reset();
        m_hudMovie.reset();
    }
    bool hudVisible(const std::string& relative) const { return visible("_level0.hud." + relative); }
    // The path is relative to the HUD's clip and the number is padded to two digits: 3 gives
    // "tooltipp_buildings.tt_03". With its end mark that takes 25 of the buffer's 32 characters.
    std::string label(int i) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "tooltipp_buildings.tt_%02d", i);
        return name;
    }

    Core::RefPtr<NGFxGUI::GuiMovieBase> m_hudMovie;
    Core::RefPtr<GuiHud> hud;
};

// The expected values follow x = (nx + 1) / 2 * width and y = (1 - ny) / 2 * height over the
// board, with fractions dropped. For 0.3333 on 1280 x 800 that is 853.3 and 266.7, so 853 and 266.
TEST(HudProjection, AProjectedPointLandsOnTheBoardOfTheDisplayOverTheScale)
{
    struct Case {
        std::int32_t width;
        std::int32_t height;
        double scale;
        // View coordinates run from -1 to 1 with y pointing up, so (-1, 1) is the board's top left
        // corner. Values outside are not clamped: -1.5 on a width of 1920 gives -480.
        double nx;
        double ny;
        std::int32_t x;
        std::int32_t y;
    };
    // The board is 1280 x 800 at scale 1.5; 1366 / 1.25 rounds down to 1092 and 768 / 1.25 to 614.
    for (const Case& c : {Case{1920, 1200, 1.0, 0.0, 0.0, 960, 600}, Case{1920, 1200, 1.5, -1.0, 1.0, 0, 0},
                          Case{1920, 1200, 1.5, 1.0, -1.0, 1280, 800}, Case{1920, 1200, 1.5, 0.3333, 0.3333, 853, 266},
                          Case{1366, 768, 1.25, 1.0, -1.0, 1092, 614}, Case{1920, 1200, 1.0, -1.5, 1.5, -480, -300}}) {
        NGFxGUI::CGFxPlayer gui;
        gui.displayWidth = c.width;
        gui.displayHeight = c.height;
        gui.uiScale = c.scale;
        const NGFxGUI::ScreenPoint point = NGFxGUI::projectToScreen(&gui, c.nx, c.ny);
        EXPECT_EQ(point.x, c.x) << c.width << " " << c.scale << " " << c.nx;
        EXPECT_EQ(point.y, c.y) << c.height << " " << c.scale << " " << c.ny;
    }
    // Without a player there is no display to ask, and the point falls on the authored 1920 x 1200
    // stage, here its bottom right corner.
    const NGFxGUI::ScreenPoint stage = NGFxGUI::projectToScreen(nullptr, 1.0, -1.0);
    EXPECT_EQ(stage.x, 1920);
    EXPECT_EQ(stage.y, 1200);
}

TEST_F(HudLabels, TheLabelsHideWithTheOptionOffAndOutsideTheTownView)
{
    struct Case {
        // The labels need both conditions, so the three cases cover each combination in which at
        // least one is missing.
        bool townView;
        bool option;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
        for (int i = 0; i < GuiHud::kBuildingLabels; ++i) {
            // Each label is first made visible by hand, so that finding it hidden afterwards can
            // be put down to the update and not to the movie's initial state.
            m_movie->instance()->setVariable(("_level0.hud." + label(i) + "._visible").c_str(), movie::Value(true));
        }
        hud->setTownView(c.townView);
        client.proxies.game().setStateFlagB(c.option);
        hud->updateBuildingLabels();
        for (int i = 0; i < GuiHud::kBuildingLabels; ++i) {
            EXPECT_FALSE(hudVisible(label(i))) << i << " town view " << c.townView << " option " << c.option;
        }
    }
}

TEST_F(HudLabels, TheTownViewWithoutLabelledBuildingsShowsNoLabel)
{
    hud->setTownView(true);
    client.proxies.game().setStateFlagB(true);
    // Both conditions hold here but there is nothing to label. The first label is left showing as
    // if from an earlier fill, and the update has to take it away.
    m_movie->instance()->setVariable(("_level0.hud." + label(0) + "._visible").c_str(), movie::Value(true));
    hud->updateBuildingLabels();
    EXPECT_EQ(hud->shownLabelCount(), 0);
    EXPECT_FALSE(hudVisible(label(0)));
}

TEST_F(HudLabels, TheCitizenBubbleHidesWhenNoCitizenTalks)
{
    for (bool townView : {true, false}) {
        // The bubble is shown by hand before each round, since the first round's update has
        // already hidden it and the second would otherwise prove nothing.
        m_movie->instance()->setVariable("_level0.hud.tt_citizen._visible", movie::Value(true));
        hud->setTownView(townView);
        hud->updateCitizenTooltip();
        EXPECT_FALSE(hudVisible("tt_citizen")) << townView;
    }
}

} // namespace

namespace {

namespace Kind = Database::BuildingType;
constexpr std::uint8_t kFountain = 36; // a town building without a label

// The town view as the building proxy and the town list see it: the map is the world, and the
// screen is the world's x and z over 100, moved along x by the camera's shift.
class LabelView final : public Client::View {
public:
    void init(Client::ClientData*) override {}
    void release() override {}
    void render() override {}
    bool mapToWorld(const Render::Vector4& map, Render::Vector4& world) override
    {
        // The map point is passed on unchanged and never refused, so a building's place in the
        // town decides its place on the screen by itself.
        world = map;
        return true;
    }
    bool projectToScreen(const Render::Vector4& world, Render::Vector4& screen) override
    {
        // The result is in view coordinates with w at 1. A point at x 100 and z 20 lands at (1.0,
        // 0.2) without a shift and at (1.5, 0.2) with a shift of 0.5.
        screen = {world.x / 100.0f + shift, world.z / 100.0f, 0.0f, 1.0f};
        return true;
    }

    // Counted in view coordinates, where the board is 2 wide: 0.5 moves a label by a quarter of
    // the board's width, 480 on a board of 1920.
    float shift = 0.0f;
};

// The labels over the town of the fixture's world, seen through the view.
class HudBuildingLabels : public HudLabels {
protected:
    HudBuildingLabels()
    {
        // The view manager gets a reference of its own, while the fixture keeps another so that a
        // test can change the shift after the view is shown.
        client.views.showView(Core::RefPtr<Client::View>(view.get()), Client::ViewMgr::kTown);
        observation().observeTown(&town);
        hud->setTownView(true);
        client.proxies.game().setStateFlagB(true);
    }
    // The observation was given the address of a town in the base fixture's world. It is cleared
    // here, while that world still exists.
    ~HudBuildingLabels() override { observation().observeTown(nullptr); }

    // A labelled building (or another) of the type on the town's ground at (x, y).
    Database::Building& build(std::uint8_t type, float x, float y = 20.0f)
    {
        return TestSupport::TestWorld::addBuilding(town, nullptr, type, Database::Pose{x, y, 0.0f});
    }
    // The label records the HUD gets from the building proxy.
    std::vector<Client::UiBuildingIcon> records()
    {
        // Each call asks the proxy anew into an empty list, so a test must call it again after
        // building to see the added record.
        std::vector<Client::UiBuildingIcon> icons;
        client.proxies.building().buildingIcons(icons);
        return icons;
    }
    // The reader takes the path of the text's clip; the tests that plant a marker write to the
    // field inside it, mctext.textfeld.text.
    std::string labelText(int i) const { return text("_level0.hud." + label(i) + ".mctext"); }
    double labelNumber(int i, const char* member) const
    {
        return number("_level0.hud." + label(i) + "." + member);
    }
    // One entry for each label clip, the hidden ones too, so that comparing with firstShown also
    // catches a label left showing behind the last one.
    std::vector<bool> shown() const
    {
        std::vector<bool> each;
        for (int i = 0; i < GuiHud::kBuildingLabels; ++i) {
            each.push_back(hudVisible(label(i)));
        }
        return each;
    }
    static std::vector<bool> firstShown(int n)
    {
        // For 3 this gives three true entries and false for the rest. The fill is not
        // bounds-checked, so n must not exceed kBuildingLabels.
        std::vector<bool> each(GuiHud::kBuildingLabels, false);
        std::fill_n(each.begin(), n, true);
        return each;
    }

    Database::Town& town = *world->towns()[0];
    Core::RefPtr<LabelView> view = Core::makeRef<LabelView>();
    // Every labelled type names itself, so that a label shows whose it is.
    l10ntest::LoadedTable m_names{[] {
        std::vector<l10ntest::Text> names;
        for (std::uint8_t type : {Kind::kTownHall, Kind::kTownChurch, Kind::kTownTavern,
                                  Kind::kTownGuild, Kind::kTownSchool,
                                  Kind::kTownTrekSquare, Kind::kTownCartSquare}) {
            const char* id = Client::buildingTextId(type, 0);
            // The type is promoted to int, so it is written as digits and not as a character: type
            // 23 becomes "type 23". The digits and letters are plain ASCII, so each can be widened
            // on its own below.
            const std::string name = "type " + std::to_string(type);
            names.push_back({id, std::u16string(name.begin(), name.end())});
        }
        // The text for a name with a number behind it: type 31 with a count of 0 reads "type 31
        // (0)".
        names.push_back({"ID_GUI_BUILDING_TMPL_NUMBER", u"%1 (%2)"});
        return names;
    }()};
};

TEST_F(HudBuildingLabels, EachLabelledBuildingGetsItsNameAtItsProjectedPoint)
{
    build(Kind::kTownHall, 100.0f);
    build(kFountain, 150.0f); // no label
    build(Kind::kTownChurch, 200.0f);
    build(Kind::kTownTrekSquare, 300.0f);
    const std::vector<Client::UiBuildingIcon> icons = records();
    // Must hold before going on, because the loop at the end indexes the first three records. The
    // fountain gets no record and leaves no gap: the church takes label 1.
    ASSERT_EQ(icons.size(), 3u) << "the view shows the town's labelled buildings";
    hud->updateBuildingLabels();
    EXPECT_EQ(hud->shownLabelCount(), 3);
    EXPECT_EQ(shown(), firstShown(3));
    EXPECT_EQ(labelText(0), "type 23");
    EXPECT_EQ(labelText(1), "type 24");
    EXPECT_EQ(labelText(2), "type 31 (0)") << "the trek square counts the player's cart trains in the town";
    for (int i = 0; i < 3; ++i) {
        // The records hold view coordinates, so they go through the same projection as in the
        // first test before they are compared with the clips' positions on the board.
        const NGFxGUI::ScreenPoint at = NGFxGUI::projectToScreen(player, icons[static_cast<std::size_t>(i)].position.x,
                                                                 icons[static_cast<std::size_t>(i)].position.y);
        EXPECT_EQ(labelNumber(i, "_x"), at.x) << i;
        EXPECT_EQ(labelNumber(i, "_y"), at.y) << i;
    }
}

TEST_F(HudBuildingLabels, MoreThanFifteenShowTheFirstFifteenAndANewCountRefillsRatherThanMoves)
{
    // The two squares are left out because their labels carry a count; each of these five reads
    // just "type" and its number, which the comparison by record below relies on.
    const std::uint8_t kinds[] = {Kind::kTownHall, Kind::kTownChurch, Kind::kTownTavern,
                                  Kind::kTownGuild, Kind::kTownSchool};
    for (int i = 0; i < 3; ++i) {
        build(kinds[i], 100.0f + 10.0f * static_cast<float>(i));
    }
    hud->updateBuildingLabels();
    ASSERT_EQ(shown(), firstShown(3));
    const double firstX = labelNumber(0, "_x");

    // The camera's handler places the labels: the same count only moves them.
    view->shift = 0.5f;
    // A marker that no fill would write: if it is still there after the next call, the label's
    // text was left alone.
    m_movie->instance()->setVariable(("_level0.hud." + label(0) + ".mctext.textfeld.text").c_str(),
                                     movie::Value(u"-"));
    hud->placeBuildingLabels();
    EXPECT_NE(labelNumber(0, "_x"), firstX) << "moved";
    EXPECT_EQ(labelText(0), "-") << "not written again";

    // One more building: the next placing refills them all.
    build(Kind::kTownTavern, 400.0f);
    // The records are now four against the three labels filled before, and that difference makes
    // the placing do a full fill, which overwrites the marker.
    hud->placeBuildingLabels();
    EXPECT_EQ(hud->shownLabelCount(), 4);
    EXPECT_EQ(shown(), firstShown(4));
    EXPECT_EQ(labelText(0), "type 23") << "written again";
    EXPECT_EQ(labelText(3), "type 26");

    // Seventeen: the first fifteen show, in the proxy's order.
    for (int i = 4; i < 17; ++i) {
        // Thirteen more for the indexes 4 to 16, cycling through the five types: 4 is a school, 5
        // a town hall again.
        build(kinds[static_cast<std::size_t>(i) % 5], 500.0f + 10.0f * static_cast<float>(i));
    }
    ASSERT_EQ(records().size(), 17u);
    hud->updateBuildingLabels();
    EXPECT_EQ(hud->shownLabelCount(), GuiHud::kBuildingLabels);
    EXPECT_EQ(shown(), firstShown(GuiHud::kBuildingLabels));
    const std::vector<Client::UiBuildingIcon> icons = records();
    for (int i = 0; i < GuiHud::kBuildingLabels; ++i) {
        EXPECT_EQ(labelText(i), "type " + std::to_string(icons[static_cast<std::size_t>(i)].type)) << i;
    }
    // An eighteenth, still above fifteen: the labels are moved, not refilled.
    build(Kind::kTownSchool, 900.0f);
    view->shift = -0.5f;
    m_movie->instance()->setVariable(("_level0.hud." + label(14) + ".mctext.textfeld.text").c_str(),
                                     movie::Value(u"-"));
    // The shift has changed but nothing has been placed since, so the clip still holds its old
    // position and can serve as the one to compare with.
    const double lastX = labelNumber(14, "_x");
    hud->placeBuildingLabels();
    // Seventeen and eighteen records both come to fifteen labels, so the number shown has not
    // changed and the marker survives.
    EXPECT_EQ(labelText(14), "-");
    EXPECT_NE(labelNumber(14, "_x"), lastX);
    EXPECT_EQ(hud->shownLabelCount(), GuiHud::kBuildingLabels);
}

TEST_F(HudBuildingLabels, TheOptionOffHidesTheLabelsAndTheTrekAndCartTooltipsMoveUpByALabel)
{
    // The player's convoy lies in the town, so that the town is entered with its squares' spots.
    TestSupport::TestWorld::addConvoy(*trader, &town, {.cargo = true, .ships = 1});
    build(Kind::kTownHall, 100.0f);
    build(Kind::kTownTrekSquare, 300.0f, 40.0f);
    build(Kind::kTownCartSquare, 500.0f, 60.0f);
    // The town has to be in the list before it can be entered, since entering goes by its index
    // there.
    client.proxies.townList().addTown(&town);
    client.proxies.townList().enterTown(client.proxies.townList().indexOf(&town));
    Client::UiPointMarker trekSpot;
    Client::UiPointMarker cartSpot;
    ASSERT_TRUE(client.proxies.townList().firstPointMarker(trekSpot));
    ASSERT_TRUE(client.proxies.townList().secondPointMarker(cartSpot));
    ASSERT_TRUE(trekSpot.visible && cartSpot.visible);

    // The labels are filled before the tooltips are placed, because the tooltips' offset depends
    // on whether labels show.
    hud->updateBuildingLabels();
    ASSERT_EQ(shown(), firstShown(3));
    const double height = labelNumber(0, "_height");
    // With no height the offset would shrink to the fixed 2, and the test could not tell whether
    // the label's height is counted at all.
    ASSERT_GT(height, 0.0);
    hud->placeTrekTooltips();
    const double trekOn = number("_level0.hud.tooltipp_treks.tt_trek._y");
    const double cartOn = number("_level0.hud.tooltipp_treks.tt_cart._y");
    // A tooltip sits at its spot plus a label's height plus 2. If the spot were at 400 and a label
    // 20 high, that would be 422 with labels and 400 without.
    EXPECT_EQ(trekOn, NGFxGUI::projectToScreen(player, trekSpot.position[0], trekSpot.position[1]).y + height + 2.0);
    EXPECT_EQ(cartOn, NGFxGUI::projectToScreen(player, cartSpot.position[0], cartSpot.position[1]).y + height + 2.0);

    client.proxies.game().setStateFlagB(false);
    hud->updateBuildingLabels();
    EXPECT_EQ(shown(), firstShown(0));
    hud->placeTrekTooltips();
    // The height measured while the labels showed is taken off again, which leaves exactly the
    // spot's own projected position.
    EXPECT_EQ(number("_level0.hud.tooltipp_treks.tt_trek._y"), trekOn - height - 2.0);
    EXPECT_EQ(number("_level0.hud.tooltipp_treks.tt_cart._y"), cartOn - height - 2.0);
}

} // namespace
