// The main HUD over its bundled movie on a client whose state manager and GUI player are real:
// the binding of every clip, init without a required clip, the key legend, the boards, the
// minimap buttons and clicks, the layout and the hint rows.
#include "support/MovieChecks.h"
#include "screens/seabattle/SeaBattleScreenFixture.h"
#include "client/ControlConfig.h"
#include "client/GuiSignal.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/TextIds.h"
#include "l10n/L10n.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "screens/hud/GuiHud.h"
#include "screens/common/HintList.h"
#include "screens/seabattle/SeabattleMinimapIcon.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiMessage.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using NGFxGUI::GuiHud;

// Opens the HUD over its bundled movie, as it stands or with clips taken out or added in its text,
// and checks what it binds, shows and does with clicks. withoutClip() and withClips() change the
// text before open() parses it, attaches it to a movie, makes the HUD on it and stores the result
// of init(). A test that opens the HUD again first releases the clip and drops the old HUD; the
// fixture's destructor does so for the last one. What init() should see, such as towns, money or
// the viewport's size, is set before open().
std::string bundledHud() { return ScreenTest::bundledMovie("GuiHud.swf"); }

// Gives an empty string for a line that opens no clip, which withoutClip() takes as "opens
// nothing".
std::string clipName(const std::string& line)
{
    const std::size_t start = line.find("<clip name=\"");
    if (start == std::string::npos) {
        return {};
    }
    // 12 is the length of the searched prefix, its opening quote included, so from is the first
    // character of the name.
    const std::size_t from = start + 12;
    return line.substr(from, line.find('"', from) - from);
}

// The movie text with the clip of the path ("hud.board_r.button_liste") and its children taken
// out; with keep, only the first keep children of that clip stay.
std::string withoutClip(const std::string& text, const std::string& path, int keep = -1)
{
    // Works line by line and keeps the names of the open clips on a stack, so each opening and
    // closing tag has to stand on its own line. A path that matches no clip drops nothing and
    // gives the same lines back.
    std::istringstream in(text);
    std::string line;
    std::string out;
    std::vector<std::string> stack;
    // Stack size at the clip being left out, or -1 while lines are copied. The skipping ends at
    // the closing line found at the same size, so nested clips go with their parent.
    int skipDepth = -1;
    // Stack size at the clip whose children are counted; a clip one level deeper is a direct
    // child, and grandchildren do not count.
    int childDepth = -1;
    int children = 0;
    const auto joined = [&stack] {
        std::string all;
        for (const std::string& name : stack) {
            all += (all.empty() ? "" : ".") + name;
        }
        return all;
    };
    while (std::getline(in, line)) {
        const std::string name = clipName(line);
        const bool opens = !name.empty();
        // A self-closing clip gets no closing line, so it is pushed and popped within the same
        // pass.
        const bool leaf = opens && line.find("/>") == line.size() - 2;
        const bool closes = line.find("</clip>") != std::string::npos;
        // Taken before the tags change skipDepth, so the closing line of a skipped clip is still
        // left out although it ends the skipping.
        bool drop = skipDepth >= 0;
        if (opens) {
            stack.push_back(name);
            if (skipDepth < 0 && keep < 0 && joined() == path) {
                skipDepth = static_cast<int>(stack.size());
                drop = true;
            } else if (skipDepth < 0 && keep >= 0 && childDepth == static_cast<int>(stack.size()) - 1 &&
                       children++ >= keep) {
                // children++ is the last operand, so it runs just for direct children while
                // nothing is skipped. With keep = 5 the first five compare 0 to 4 and stay; the
                // sixth compares 5 and starts the skipping, as does each sibling after it.
                skipDepth = static_cast<int>(stack.size());
                drop = true;
            }
            if (keep >= 0 && childDepth < 0 && joined() == path) {
                childDepth = static_cast<int>(stack.size());
            }
            if (leaf) {
                // A skipped self-closing clip ends its own skipping at once, or the lines after it
                // would be lost too; drop is already set for this line.
                if (skipDepth == static_cast<int>(stack.size())) {
                    skipDepth = -1;
                }
                stack.pop_back();
            }
        } else if (closes) {
            if (skipDepth == static_cast<int>(stack.size())) {
                skipDepth = -1;
            }
            if (childDepth == static_cast<int>(stack.size())) {
                childDepth = -1;
            }
            stack.pop_back();
        }
        if (!drop) {
            out += line + "\n";
        }
    }
    return out;
}

// The text with more clips right after the opening line of the clip of the path.
std::string withClips(const std::string& text, const std::string& name, const std::string& clips)
{
    // Looks for the bare name, not the path, and takes the first match, so the name has to be in
    // the text and its first clip must be the wanted one, with a closing line of its own.
    const std::size_t at = text.find("<clip name=\"" + name + "\"");
    const std::size_t end = text.find('\n', at);
    return text.substr(0, end + 1) + clips + text.substr(end + 1);
}

// Holds one HUD and its movie at a time. open() may be called repeatedly within a test, and each
// call builds a new movie.
class Hud : public ScreenTest::SeaBattleScreens {
protected:
    // The HUD made from the client's services, or from its proxies alone.
    GuiHud* open(const std::string& text = bundledHud(), bool withClient = true)
    {
        m_hudMovie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 3, &client.proxies, player);
        movie::MovieReadResult result = movie::readMovie(text.data(), text.size());
        // A function that returns a value cannot use ASSERT, so a text that does not parse is
        // reported here and then answered with null; hud and initResult keep what they had.
        EXPECT_TRUE(result.movie) << result.error;
        if (!result.movie) {
            return nullptr;
        }
        // The movie needs its clips before the HUD is made on it, as init() looks them up by path.
        m_hudMovie->attachView(std::make_unique<movie::MovieView>(result.movie));
        m_movie = m_hudMovie.get();
        hud = ScreenTest::makeScreen<GuiHud>("_level0.hud", {client.proxies, withClient ? &client : nullptr});
        m_hudMovie->addElement(hud.get(), hud->key());
        // The HUD is returned even when init() fails, so that tests can look at what a failed init
        // leaves behind; success is told by initResult.
        initResult = hud->init();
        return hud.get();
    }
    ~Hud() override
    {
        // hud is already null when a test dropped it itself. Otherwise the clip is released first,
        // then the HUD goes, and its movie last.
        if (hud) {
            hud->releaseClip();
        }
        hud.reset();
        m_hudMovie.reset();
    }
    bool hudVisible(const std::string& relative) const { return visible("_level0.hud." + relative); }
    double hudNumber(const std::string& relative) const { return number("_level0.hud." + relative); }
    std::size_t shownButtons(const std::vector<Core::RefPtr<NGFxGUI::GuiMouseControlButton>>& buttons) const
    {
        std::size_t shown = 0;
        for (const auto& button : buttons) {
            shown += button->getVariableBool("_visible") ? 1 : 0;
        }
        return shown;
    }

    Core::RefPtr<NGFxGUI::GuiMovieBase> m_hudMovie;
    Core::RefPtr<GuiHud> hud;
    bool initResult = false;
};

TEST_F(Hud, BindsEveryClipOfItsMovieAndBecomesTheActiveScreen)
{
    GuiHud* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(initResult);
    EXPECT_EQ(m_hudMovie->activeScreen(), screen);
    for (const char* path :
         {"board_l.button", "board_l.button_minus", "board_l.button_plus", "scroll_t.elemente.button_li",
          "scroll_t.elemente.button_re", "board_r.button", "board_r.button_liste", "options_button", "trade_button",
          "scroll_r.elemente.button_treckorga", "scroll_r.elemente.captains.button_town", "keyset.button_esc",
          "keyset.button_f5", "board_r.xp_bar", "board_r.minimap", "btn_mediterranean",
          "reloads.reload10.button_haste", "board_r.towns.button_stadt_41", "board_r.hideouts.button_41",
          "board_r.villages.button_41"}) {
        // Being found by path is not enough here: the element's clip must be a display object of
        // the movie too.
        NGFxGUI::GuiFocusElement* element = screen->elementAt(path);
        ASSERT_NE(element, nullptr) << path;
        EXPECT_TRUE(element->clip().isDisplayObject()) << path;
    }
    EXPECT_EQ(screen->boardButtons().size(), 26u);
    // The 42 towns, hideouts and villages are numbered 0 to 41, which is why the last paths above
    // end in 41.
    EXPECT_EQ(screen->townButtons().size(), 42u);
    EXPECT_EQ(screen->hideoutButtons().size(), 42u);
    EXPECT_EQ(screen->villageButtons().size(), 42u);
    EXPECT_EQ(screen->townMarkerCount(), 42);
    // The scrolls and the reload indicators start hidden; the right board sits at the stage's edge.
    EXPECT_FALSE(hudVisible("scroll_t"));
    EXPECT_FALSE(hudVisible("scroll_r"));
    EXPECT_FALSE(hudVisible("reloads.reload1"));
    EXPECT_EQ(hudNumber("board_r._x"), 1920.0);
    EXPECT_EQ(frameLabel("_level0.hud"), "open");
}

TEST_F(Hud, OverItsProxiesAloneItBindsAndGoesWithoutTheClientsServices)
{
    // With a client, this state makes the connection icon visible, so its staying hidden below
    // shows that the HUD does without the client.
    client.server.state = Client::ServerAccess::kStateHosting;
    GuiHud* screen = open(bundledHud(), false);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(initResult);
    // The boards, the markers and the per-frame update read no view, player or rules.
    screen->refreshAll();
    screen->updateAnimations();
    EXPECT_FALSE(hudVisible("board_r.icon_con")) << "the connection state is the client's";
    // Throws away the signals raised so far, so that the count below covers just the click.
    takeSignals();
    NGFxGUI::GuiFocusElement* world = screen->elementAt("board_r.button_minimap_world");
    ASSERT_NE(world, nullptr);
    world->post(NGFxGUI::GuiMessage::kPressed);
    m_hudMovie->queue().dispatchAll();
    // The proxy's own state still changes; what falls away without the client is the View signal.
    EXPECT_TRUE(client.proxies.townList().seaMapShown());
    const std::vector<ClientTest::Signal> signals = takeSignals();
    EXPECT_EQ(std::ranges::count(signals, static_cast<std::uint32_t>(Client::GuiSignalId::View), &ClientTest::Signal::id),
              0)
        << "no GUI signals to send the view's change on";
    client.proxies.townList().setSeaMapShown(false);
}

TEST_F(Hud, WithoutARequiredClipInitFailsAndKeepsOnlyTheViewportConnection)
{
    for (const char* clip : {"hud.board_r.button_liste", "hud.board_l.datum", "hud.btn_mediterranean",
                             "hud.scroll_t.elemente.button_li", "hud.dovar.group_video.video"}) {
        GuiHud* screen = open(withoutClip(bundledHud(), clip));
        ASSERT_NE(screen, nullptr) << clip;
        EXPECT_FALSE(initResult) << clip;
        // The single connection left is the viewport's. The HUD must not become the active screen,
        // nor keep a half-filled list of buttons.
        EXPECT_EQ(screen->ownConnections(), 1u) << clip;
        EXPECT_NE(m_hudMovie->activeScreen(), screen) << clip;
        EXPECT_TRUE(screen->boardButtons().empty()) << clip;
        hud->releaseClip();
        hud.reset();
    }
    // Optional clips do not stop init.
    for (const char* clip : {"hud.board_r.icon_con", "hud.board_r.battles", "hud.towns"}) {
        open(withoutClip(bundledHud(), clip));
        EXPECT_TRUE(initResult) << clip;
        hud->releaseClip();
        hud.reset();
    }
}

TEST_F(Hud, HideoutAndVillageButtonsStopAtTheFirstMissingClipAndAtFortyTwo)
{
    // Two passes cut the hideouts to their first 5 clips and the villages to none; init still
    // succeeds, as these lists may be short.
    GuiHud* fewer = open(withoutClip(withoutClip(bundledHud(), "hud.board_r.hideouts", 5), "hud.board_r.villages", 0));
    ASSERT_TRUE(initResult);
    EXPECT_EQ(fewer->hideoutButtons().size(), 5u);
    EXPECT_TRUE(fewer->villageButtons().empty());
    hud->releaseClip();
    hud.reset();

    std::string extra;
    // Four clips numbered 42 to 45 join the existing ones, so the list's end is set by the limit
    // of 42 and not by a missing clip.
    for (int i = 42; i < 46; ++i) {
        extra += "<clip name=\"button_" + std::to_string(i) + "\" x=\"0\" y=\"0\" width=\"12\" height=\"12\"/>\n";
    }
    GuiHud* more = open(withClips(bundledHud(), "hideouts", extra));
    ASSERT_TRUE(initResult);
    EXPECT_EQ(more->hideoutButtons().size(), 42u);
}

TEST_F(Hud, TheKeyLegendCarriesControlIdsAndTheKeysPressTheirButtons)
{
    GuiHud* screen = open();
    ASSERT_TRUE(initResult);
    struct Case {
        const char* legend;
        std::uint32_t control;
    };
    for (const Case& c : {Case{"keyset.button_f1", 0x528001F7}, Case{"keyset.button_f5", 0x866D6537},
                          Case{"keyset.button_esc", 0x6CE8F43F}, Case{"keyset.button_f2", 0xFB92D204}}) {
        // Tooltip ids are signed and control ids unsigned; 0xFB92D204 is above the signed range
        // and would come back negative without the cast.
        EXPECT_EQ(static_cast<std::uint32_t>(screen->elementAt(c.legend)->getTooltipId()), c.control) << c.legend;
    }
    // F1 and F5 press the fleet list and the chronicle, not their legend buttons.
    for (const GuiHud::KeyBinding& binding : GuiHud::keyBindings()) {
        NGFxGUI::GuiFocusElement* target = screen->elementAt(binding.path);
        ASSERT_NE(target, nullptr) << binding.path;
        // eventName gives null for a control the element does not map, so the pointer alone tells
        // whether the key is bound to the button.
        const std::string* name = target->eventName(static_cast<std::int32_t>(binding.control));
        ASSERT_NE(name, nullptr) << binding.path;
        EXPECT_EQ(*name, "Action");
    }
    EXPECT_EQ(screen->elementAt("keyset.button_f1")->eventName(static_cast<std::int32_t>(0x528001F7)), nullptr);
    EXPECT_EQ(screen->elementAt("keyset.button_f5")->eventName(static_cast<std::int32_t>(0x866D6537)), nullptr);
}

// Compares two static tables, so it needs no fixture. A mistyped control id in the HUD's table
// shows up here, as no built-in control would match it.
TEST(HudKeys, TheKeysTheHudMapsAreControlsOfTheGame)
{
    const std::vector<Client::ControlBinding> controls = Client::ControlConfig::builtInControls();
    for (const GuiHud::KeyBinding& binding : GuiHud::keyBindings()) {
        EXPECT_TRUE(std::any_of(controls.begin(), controls.end(),
                                [&](const Client::ControlBinding& control) { return control.id == binding.control; }))
            << std::hex << binding.control << " " << binding.path;
    }
}

TEST_F(Hud, TheRightBoardShowsGoldRankAndExperience)
{
    const std::vector<l10ntest::Text> texts = {{"ID_GUI_NUM_PLAYER_GOLD", u"%1 gold"},
                                               {Client::playerRankTextId(0), u"Shopkeeper"},
                                               {Client::playerRankTextId(9), u"Alderman"}};
    const l10ntest::Bytes table = l10ntest::buildTable(l10ntest::Layout::Wide, texts);
    NL10nIntern::TableHandle handle = NL10nIntern::CL10nLib::instance().loadMemory(table.data(), table.size());
    ASSERT_NE(handle, nullptr);
    struct Case {
        std::int32_t money;
        std::uint8_t rank;
        double bar; // below the top rank the bar follows the progress, which this player lacks
    };
    for (const Case& c : {Case{1234, 0, 0.0}, Case{0, 9, 242.0}}) {
        // Adds the difference, so the balance lands on the case's value: from 1234 the second case
        // adds -1234 to reach 0.
        trader->addMoney(c.money - trader->money(), 1);
        trader->setRank(c.rank);
        open();
        ASSERT_TRUE(initResult);
        EXPECT_EQ(text("_level0.hud.board_r.text_gold"), std::to_string(c.money) + " gold");
        EXPECT_EQ(text("_level0.hud.board_r.text_rang"), c.rank == 9 ? "Alderman" : "Shopkeeper");
        // Rank 9 is the top rank and fills the bar to its full 242; rank 0 without progress leaves
        // it at 0.
        EXPECT_EQ(hudNumber("board_r.xp_bar.mask._width"), c.bar) << int{c.rank};
        hud->releaseClip();
        hud.reset();
    }
    NL10nIntern::CL10nLib::instance().unload(handle);
}

TEST_F(Hud, MinimapTownButtonsShowTheFirstFortyTwoTownsWithTheirOfficeAndShips)
{
    // 44 towns on top of the world's own pass the limit of 42, so some towns get no button.
    for (int i = 0; i < 44; ++i) {
        TestSupport::TestWorld::addTown(*world.get(), {});
    }
    // Town 1 gets an office and town 2 a convoy, so the checks can tell the two icons apart:
    // kontor on button 1, icon on button 2, neither on button 0.
    TestSupport::TestWorld::addOffice(*trader, *world->towns()[1]);
    TestSupport::TestWorld::addConvoy(*trader, world->towns()[2].get(), {.ships = 1});
    // The markers are worked out after the office and the convoy exist, and before open() fills
    // the buttons from them.
    Client::refreshTownMarkers(trader, world.get());
    for (const auto& town : world->towns()) {
        client.proxies.townList().addTown(town.get());
    }
    GuiHud* screen = open();
    ASSERT_TRUE(initResult);
    ASSERT_GT(client.proxies.townList().towns().size(), 42u);
    EXPECT_EQ(shownButtons(screen->townButtons()), 42u);
    EXPECT_TRUE(screen->townButtons()[1]->getVariableBool("button_set.kontor._visible"));
    EXPECT_FALSE(screen->townButtons()[0]->getVariableBool("button_set.kontor._visible"));
    EXPECT_FALSE(screen->townButtons()[0]->getVariableBool("button_set.icon._visible"));
    EXPECT_FALSE(screen->townButtons()[1]->getVariableBool("button_set.icon._visible"));
    EXPECT_TRUE(screen->townButtons()[2]->getVariableBool("button_set.icon._visible"));
    EXPECT_FALSE(screen->townButtons()[2]->getVariableBool("button_set.kontor._visible"));
    EXPECT_EQ(screen->townButtons()[41]->getTooltipId(), 41);
    // Without the sea map's rectangle the positions stay at 0.
    EXPECT_EQ(screen->townButtons()[5]->getVariableNumber("_x", -1.0), 0.0);
}

TEST_F(Hud, TownMarkersFollowTheTownListAndTheTownNameFlag)
{
    // Two more beside the world's own town make three, so markers 0 to 2 are shown and marker 3 is
    // free.
    for (int i = 0; i < 2; ++i) {
        TestSupport::TestWorld::addTown(*world.get(), {});
    }
    for (const auto& town : world->towns()) {
        client.proxies.townList().addTown(town.get());
    }
    GuiHud* screen = open();
    ASSERT_TRUE(initResult);
    ASSERT_EQ(screen->townMarkerCount(), 42);
    const auto shownMarkers = [&] {
        int shown = 0;
        for (const auto& marker : screen->townMarkers()) {
            shown += marker->getVariableBool("_visible") ? 1 : 0;
        }
        return shown;
    };
    EXPECT_EQ(shownMarkers(), 3) << "one marker per listed town";
    const auto tween = [&](std::int32_t id, const std::string& member) {
        for (const auto& running : screen->animations()) {
            // Both have to match, since the fades of different names share id 23.
            if (running.id == id && running.memberPath == member) {
                return true;
            }
        }
        return false;
    };
    NGFxGUI::TownInfoButton* second = screen->townMarkers()[1].get();
    // With the town-name flag on, a focus change never fades the name.
    client.proxies.game().setStateFlagA(true);
    dispatch();
    screen->onTownMarkerFocus(NGFxGUI::GuiMessage(second->elementId(), NGFxGUI::GuiMessage::kFocus, second));
    // Focus fades carry id 0, so their end starts nothing, while the unfocus tweens carry 22 for
    // the buttons and 23 for the name to lead into the next stage.
    EXPECT_TRUE(tween(0, "towns.stadt_01.elemente._alpha"));
    EXPECT_FALSE(tween(0, "towns.stadt_01.text_name._alpha"));
    screen->onTownMarkerUnfocus(NGFxGUI::GuiMessage(second->elementId(), NGFxGUI::GuiMessage::kUnfocus, second));
    EXPECT_TRUE(tween(22, "towns.stadt_01.elemente._alpha"));
    EXPECT_FALSE(tween(23, "towns.stadt_01.text_name._alpha"));
    // Switching it off fades every shown name.
    client.proxies.game().setStateFlagA(false);
    dispatch();
    screen->showTownMarkerNames();
    EXPECT_TRUE(tween(23, "towns.stadt_00.text_name._alpha"));
    EXPECT_TRUE(tween(23, "towns.stadt_02.text_name._alpha"));
    // Marker 3 has no town and no shown name, so it must not be faded.
    EXPECT_FALSE(tween(23, "towns.stadt_03.text_name._alpha"));
    // Off, the focus fades the name in as well.
    screen->onTownMarkerFocus(NGFxGUI::GuiMessage(second->elementId(), NGFxGUI::GuiMessage::kFocus, second));
    EXPECT_TRUE(tween(0, "towns.stadt_01.text_name._alpha"));
    EXPECT_TRUE(hudVisible("towns.stadt_01.text_name"));

    screen->hideTownMarkers();
    EXPECT_EQ(shownMarkers(), 0);
}

TEST_F(Hud, TheTopScrollShowsTheCurrentTownOnlyInTheTownView)
{
    const std::vector<l10ntest::Text> texts = {{"ID_GUI_TOWN_00", u"Lubeck"}, {"ID_GUI_NUM_REPUTATION", u"%1 %"}};
    const l10ntest::Bytes table = l10ntest::buildTable(l10ntest::Layout::Wide, texts);
    NL10nIntern::TableHandle handle = NL10nIntern::CL10nLib::instance().loadMemory(table.data(), table.size());
    ASSERT_NE(handle, nullptr);
    Database::Town& town = *world->towns()[0];
    client.proxies.townList().addTown(&town);
    GuiHud* screen = open();
    ASSERT_TRUE(initResult);
    ASSERT_NE(screen->emblem(), nullptr);
    // Outside the town view nothing is written.
    observation().observeTown(&town);
    screen->updateTownInfo();
    // The town is already observed, so the missing town view is the one thing that holds the
    // update back.
    EXPECT_EQ(screen->emblem()->townNumber(), NGFxGUI::TownEmblemButton::kNoTown);
    EXPECT_NE(text("_level0.hud.scroll_t.elemente.title"), "Lubeck");

    screen->setTownView(true);
    screen->updateTownInfo();
    EXPECT_EQ(text("_level0.hud.scroll_t.elemente.title"), "Lubeck");
    EXPECT_EQ(screen->emblem()->townNumber(), static_cast<std::int32_t>(town.index));
    EXPECT_EQ(frameLabel("_level0.hud.scroll_t.elemente.button_li.button_set.icon_normal"),
              NGFxGUI::MarkerLabels::labelOf(NGFxGUI::MarkerLabels::kTownKeys, town.index));
    EXPECT_TRUE(hudVisible("scroll_t.elemente.icon_reputation.icon_positiv"));
    EXPECT_FALSE(hudVisible("scroll_t.elemente.icon_reputation.icon_negativ"));

    // No current town: an empty title and the emblem without a town.
    observation().observeTown(nullptr);
    screen->updateTownInfo();
    EXPECT_NE(text("_level0.hud.scroll_t.elemente.title"), "Lubeck");
    EXPECT_EQ(screen->emblem()->townNumber(), NGFxGUI::TownEmblemButton::kNoTown);
    hud->releaseClip();
    hud.reset();
    NL10nIntern::CL10nLib::instance().unload(handle);
}

TEST_F(Hud, OnTheSeaMapTheMinimapShowsTheSeaAndItsButtonGroups)
{
    GuiHud* screen = open();
    ASSERT_TRUE(initResult);
    // The view is not set by this test, so it is checked first: the expectations below are those
    // for the sea map.
    ASSERT_EQ(client.proxies.game().currentViewKind(), Client::UiProxyGame::kViewSeaMap);
    screen->updateMinimapMode();
    EXPECT_TRUE(hudVisible("board_r.minimap.seamap"));
    EXPECT_FALSE(hudVisible("board_r.minimap.townmap"));
    EXPECT_FALSE(hudVisible("board_r.button_minimap_town"));
    EXPECT_FALSE(hudVisible("board_r.button_minimap_world"));
    EXPECT_TRUE(hudVisible("board_r.minimap_frame"));
    EXPECT_TRUE(hudVisible("btn_mediterranean"));
    for (const char* group : {"board_r.towns", "board_r.hideouts", "board_r.villages"}) {
        EXPECT_TRUE(hudVisible(group)) << group;
    }
    // No hideouts or villages known: their buttons stay hidden and disabled.
    EXPECT_EQ(shownButtons(screen->hideoutButtons()), 0u);
    EXPECT_FALSE(screen->hideoutButtons()[0]->isEnabled());
}

TEST_F(Hud, AMinimapClickOnTheEdgeDoesNothingAndOneInsideIsKeptForTheSeaMap)
{
    GuiHud* screen = open();
    ASSERT_TRUE(initResult);
    // The edges come from the HUD's own layout, so the offsets in the cases count from wherever
    // the minimap stands.
    const double left = screen->minimapX();
    const double top = screen->minimapY();
    Client::UiMapFocus& focus = client.proxies.mapFocus();
    ASSERT_FALSE(focus.isPending());
    struct Case {
        double x;
        double y;
        double button;
    };
    for (const Case& c : {Case{left, top + 10, 1}, Case{left + 10, top, 1}, Case{left + 246, top + 10, 1},
                          Case{left + 10, top + 184, 1}, Case{left + 10, top + 10, 0}, Case{left + 10, top + 10, 2}}) {
        // The first four cases lie on the left, top, right and bottom edge, which do not belong to
        // the map: offsets 246 and 184 are already outside. The last two lie inside but pass
        // button 0 or 2, where 1 is what counts as a click.
        screen->onMouseMove(c.x, c.y, c.button);
        EXPECT_FALSE(focus.isPending()) << c.x << ", " << c.y << " button " << c.button;
    }
    // The client has no sea-map view here: the jump waits for the sea map to be entered.
    ASSERT_NE(client.views.currentKind(), Client::ViewMgr::kSeaMap);
    // One unit in from the top left corner already counts as inside.
    screen->onMouseMove(left + 1, top + 1, 1);
    EXPECT_TRUE(focus.isPending());
}

TEST_F(Hud, TheLayoutFollowsTheViewport)
{
    struct Case {
        std::int32_t width;
        std::int32_t height;
        double scale;
        double board;
    };
    for (const Case& c : {Case{1920, 1200, 1.0, 1920}, Case{1280, 800, 1.0, 1280}, Case{1001, 700, 2.0, 500}}) {
        player->displayWidth = c.width;
        player->displayHeight = c.height;
        player->uiScale = c.scale;
        GuiHud* screen = open();
        ASSERT_TRUE(initResult);
        screen->updateLayout();
        // The board's width is the viewport's divided by the scale, cut to a whole number: 1001 /
        // 2.0 = 500.5 gives 500, so the top scroll sits at 250 and the options button at 465.
        EXPECT_EQ(screen->boardWidth(), c.board) << c.width;
        EXPECT_EQ(hudNumber("board_r._x"), c.board);
        EXPECT_EQ(hudNumber("scroll_t._x"), c.board * 0.5);
        EXPECT_EQ(hudNumber("options_button._x"), c.board - 35.0);
        EXPECT_EQ(screen->minimapX(), hudNumber("board_r.minimap._x") + c.board);
        // The hidden right scroll waits beyond the right edge; the free reload slots are parked.
        EXPECT_EQ(hudNumber("scroll_r._x"), c.board + hudNumber("scroll_r._width"));
        EXPECT_EQ(hudNumber("reloads.reload3._x"), c.board + 200.0);
        hud->releaseClip();
        hud.reset();
    }
    player->displayWidth = NGFxGUI::CGFxPlayer::kViewportWidth;
    player->displayHeight = NGFxGUI::CGFxPlayer::kViewportHeight;
    player->uiScale = 1.0;
}

TEST_F(Hud, TheNetworkIconTellsLocalFromOfflineByItsOwnTooltip)
{
    struct Case {
        std::int32_t state;
        bool shown;
        const char* label;
        std::int32_t tooltip;
    };
    for (const Case& c : {Case{Client::ServerAccess::kStateLocal, false, "local", GuiHud::kTipLocal},
                          Case{Client::ServerAccess::kStateHosting, true, "offline", GuiHud::kTipOffline},
                          Case{Client::ServerAccess::kStateJoined, true, "offline", GuiHud::kTipOffline}}) {
        client.server.state = c.state;
        client.server.serverType = c.state == Client::ServerAccess::kStateLocal ? Client::ServerAccess::kServerLocal
                                                                                : Client::ServerAccess::kServerInternetHost;
        GuiHud* screen = open();
        ASSERT_TRUE(initResult);
        screen->updateNetworkStatus();
        // The icon is hidden for a local game, yet its label and tooltip are still set, so the
        // three are checked apart.
        EXPECT_EQ(hudVisible("board_r.icon_con"), c.shown) << c.label;
        EXPECT_EQ(frameLabel("_level0.hud.board_r.icon_con.icon"), c.label);
        EXPECT_EQ(screen->networkTooltip(), c.tooltip) << c.label;
        hud->releaseClip();
        hud.reset();
    }
    EXPECT_STREQ(Client::tooltipFieldTextId(GuiHud::kTipOffline), "ID_GUI_TTD_CONNECTION_OFFLINE");
    EXPECT_STREQ(Client::tooltipFieldTextId(GuiHud::kTipReconnect), "ID_GUI_TTD_CONNECTION_RECONNECT");
}

TEST_F(Hud, TownMarkersKeepFullSizeUpToALowZoomAndShrinkToFortyFivePercent)
{
    struct Case {
        double zoom;
        double scale;
    };
    // Full size holds up to 0.2, then the scale falls in a straight line to 45 at 1.0: 0.6 is half
    // way, so 100 - 55 / 2 = 72.5.
    for (const Case& c : {Case{0.0, 100.0}, Case{0.2, 100.0}, Case{0.6, 72.5}, Case{1.0, 45.0}}) {
        EXPECT_DOUBLE_EQ(GuiHud::markerScaleFor(c.zoom), c.scale) << c.zoom;
    }
}

TEST_F(Hud, HintRowsShowTheirKindsIconAndKeepTheirPosition)
{
    GuiHud* screen = open();
    ASSERT_TRUE(initResult);
    // Elements are found by the CRC of their full path. The cast gives null for an element of
    // another type, which the next check reports.
    auto* row = dynamic_cast<NGFxGUI::HintListElement*>(
        m_hudMovie->findElement(NGFxGUI::crc32("_level0.hud.dovar.group_elemente.list_item_0")));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->mask(), nullptr);
    EXPECT_EQ(row->kind(), NGFxGUI::HintListElement::kElementKind);
    struct Case {
        std::int32_t kind;
        const char* shown;
        const char* hidden;
    };
    // Kind 2 shares the logbook icon with kind 0. One row is filled three times, so each fill must
    // also hide the icon that the one before showed.
    for (const Case& c : {Case{0, "button_set.icon_logbook", "button_set.icon_chronic"},
                          Case{1, "button_set.icon_chronic", "button_set.icon_logbook"},
                          Case{2, "button_set.icon_logbook", "button_set.icon_chronic"}}) {
        auto hint = Core::makeRef<NGFxGUI::HintListItem>(70 + c.kind, u"Buy cloth in Bruges", c.kind);
        hint->iconAlpha = 40.0;
        hint->textX = -100.0;
        hint->fillRow(row, true);
        EXPECT_TRUE(row->getVariableBool((std::string(c.shown) + "._visible").c_str())) << c.kind;
        EXPECT_FALSE(row->getVariableBool((std::string(c.hidden) + "._visible").c_str())) << c.kind;
        // The default of -1 differs from the expected 40, so a missing variable fails the check.
        EXPECT_EQ(row->getVariableNumber((std::string(c.shown) + "._alpha").c_str(), -1.0), 40.0);
        EXPECT_EQ(row->getVariableNumber("button_set.mctext._x", 0.0), -100.0);
        EXPECT_EQ(row->getTooltipId(), 70 + c.kind);
        // Moves the row away from the stored 40 and -100, so that a storePosition() that does
        // nothing is noticed.
        row->setVariableNumber((std::string(c.shown) + "._alpha").c_str(), 75.0);
        row->setVariableNumber("button_set.mctext._x", -20.0);
        hint->storePosition(row);
        EXPECT_EQ(hint->iconAlpha, 75.0);
        EXPECT_EQ(hint->textX, -20.0);
    }
    (void)screen;
}

TEST_F(Hud, EveryTextIdItShowsIsInBothLocales)
{
    // Kept by hand, so a text id that the HUD comes to use has to be added here to be covered.
    std::set<std::string> ids = {"ID_GUI_TTB_CHRONIC",
                                 "ID_GUI_TTB_TOWNINFO",
                                 "ID_GUI_TTB_SEAMAP",
                                 "ID_GUI_TTB_LOG",
                                 "ID_GUI_TTD_CONNECTION_OFFLINE",
                                 "ID_GUI_TTD_CONNECTION_ONLINE",
                                 "ID_GUI_TTD_CONNECTION_LOCAL",
                                 "ID_GUI_TTD_CONNECTION_RECONNECT",
                                 "ID_GUI_TTB_WHEEL",
                                 "ID_GUI_TTB_ANCHOR",
                                 "ID_GUI_TTB_KONVOI_LIST",
                                 "ID_GUI_TTB_ROUTE_SAVE",
                                 "ID_GUI_TTB_ROUTE_LOAD",
                                 "ID_GUI_TTB_BUTTON_OPTIONS",
                                 "ID_GUI_TTB_KONVOI_DETAILS_SHIPS",
                                 "ID_GUI_TTB_TRECK_ORGANIZE",
                                 "ID_GUI_TTB_KONVOI_DETAILS_GOODS",
                                 "ID_GUI_TTB_KONVOI_DETAILS_CAPTAIN",
                                 "ID_GUI_TTB_KONVOI_DETAILS_ROUTE",
                                 "ID_GUI_TTB_TOWNMAP",
                                 "ID_GUI_TTB_EXPEDITION_SEAMAP",
                                 "ID_GUI_TTB_TOWER_HASTE",
                                 "ID_GUI_TTD_CLOCK_GAMESPEED",
                                 "ID_GUI_TTD_PEOPLE",
                                 "ID_GUI_TTD_REPUTATION",
                                 "ID_GUI_SAVE",
                                 "ID_GUI_LOAD",
                                 "ID_GUI_ORGANIZE_SHIPS_BUTTON",
                                 "ID_GUI_KONVOI_CREATE",
                                 "ID_GUI_CREATE_TRECK",
                                 "ID_GUI_ACTIVATE_ROUTE",
                                 "ID_GUI_NUM_CITIZEN",
                                 "ID_GUI_NUM_REPUTATION",
                                 "ID_GUI_NUM_PLAYER_GOLD",
                                 "ID_TYPE_UNKNOWN"};
    for (const char* locale : {"enus", "dede"}) {
        // A file that cannot be opened leaves the set empty, and then each id is reported as
        // missing.
        std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/locale/" + locale + "/global.txt");
        std::set<std::string> present;
        std::string line;
        while (std::getline(in, line)) {
            // The id is what stands before the first space or equals sign; a line with neither
            // goes in whole, which does not disturb the lookup.
            present.insert(line.substr(0, line.find_first_of(" =")));
        }
        for (const std::string& id : ids) {
            EXPECT_TRUE(present.count(id)) << id << " in " << locale;
        }
    }
}

} // namespace
