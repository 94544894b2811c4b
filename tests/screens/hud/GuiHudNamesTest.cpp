// The HUD's three name inputs over the bundled movie, driven by the inputs' own reports: what a
// commit sends and shows after trimming, what a cancel brings back, where the Enter key goes,
// which inputs take typing when the pointer comes onto the HUD; and the experience bar's tooltip
// with its three texts, shown and hidden with the bar's mouse and renewed by the date signals.
#include "screens/hud/HudScreenFixture.h"
#include "client/Action/Send/ActionAutoTrade.h"
#include "client/Action/Send/ActionConvoy.h"
#include "client/Action/Send/ActionTrek.h"
#include "client/GuiSignal.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/PlayerStatus.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/hud/GuiHud.h"
#include "screens/hud/GuiMainOverlay.h"
#include "services/gui/Crc32.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "l10n/LoadedTable.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using NGFxGUI::GuiHud;
using NGFxGUI::GuiTextInput;

// Plays a player's typing on the HUD's three name inputs and checks the requests queued, the text
// shown and where Enter goes. The fixture selects a convoy, cart train or route, writes into the
// input's clip, calls the callback the movie would call, and dispatches, so that the HUD gets the
// report before anything is checked. A commit merely queues a request; the stored name stays as it
// was, which the repeated cases build on. The experience bar's tooltip is checked first as a plain
// text function, then through a second movie, the main overlay, which owns the tooltip element.
constexpr std::size_t kConvoyInput = 0;
constexpr std::size_t kTrekInput = 1;
constexpr std::size_t kRouteInput = 2;
// Indexed by the three constants above, which are also the HUD's own numbers for its inputs, so
// both orders have to agree.
constexpr const char* kInputPaths[] = {"_level0.hud.scroll_r.elemente.konvoi.konvoiname",
                                       "_level0.hud.scroll_r.elemente.trek.trekname",
                                       "_level0.hud.scroll_r.elemente.route.details.name"};

std::vector<l10ntest::Text> namesTexts()
{
    // The bars keep the parameters apart, so an expected text shows which value went into which
    // place: "bar 0%|1500 g|2|3|1" has the progress first, then the gold and the three counts.
    return {{"ID_GUI_TTD_XP_BAR", u"bar %1|%2|%3|%4|%5"},
            {"ID_GUI_TTD_XP_BAR_MAX", u"max %1|%2|%3|%4"},
            {"ID_GUI_TTD_XP_BAR_MAX0", u"max0 %1|%2|%3"},
            {"ID_GUI_NUM_PLAYER_GOLD", u"%1 g"}};
}

class HudNames : public ScreenTest::HudScreen {
protected:
    HudNames()
    {
        // The text tables are members and therefore already loaded when the HUD is bound here.
        bindHud();
        EXPECT_TRUE(initResult);
    }
    ~HudNames() override
    {
        // m_route is set just where a convoy has been selected before, so m_convoy is not null
        // here. The route is taken off the convoy and the trek out of the selection before the
        // fixture's references to them go.
        if (m_route) {
            m_convoy->setAutoTradeLogic(nullptr);
        }
        client.proxies.trekList().selectTrek(nullptr);
        releaseHud();
    }

    // The result is not checked for null, so the index has to be one of the three constants.
    GuiTextInput& input(std::size_t which) { return *hud->nameInput(which); }
    // The player's own convoy selected and shown in the opened scroll.
    void selectOwnConvoy()
    {
        m_convoy = &convoyOf(*trader, 1, 0, 500);
        // The convoy is selected by its id, as the translation gives it, and the HUD is then told
        // to refresh, since the test does not wait for a signal to do so.
        client.proxies.convoy().selectConvoyById(static_cast<std::int32_t>(client.translation.getId(*m_convoy)));
        hud->refreshSelection();
    }
    void selectForeignConvoy()
    {
        // The convoy belongs to another trader. m_convoy is not touched, as it stands for the
        // player's own convoy.
        Database::Convoy& foreign = convoyOf(*townTrader, 1, 0, 500);
        client.proxies.convoy().selectConvoyById(static_cast<std::int32_t>(client.translation.getId(foreign)));
        hud->refreshSelection();
    }
    void selectOwnTrek()
    {
        // The list is given a plain pointer below, so this member keeps the trek alive until the
        // destructor has cleared the selection.
        m_trek = Core::makeRef<Database::Trek>();
        m_trek->initialize(trader, 1, world->towns()[0].get(), nullptr, 0);
        client.translation.getId(*m_trek);
        // The convoy selection is cleared first, so that the refresh finds the cart train as the
        // one thing selected.
        client.proxies.convoy().selectConvoy(nullptr);
        client.proxies.trekList().selectTrek(m_trek.get());
        hud->refreshSelection();
    }
    // The own convoy on a route of the name, its route page shown.
    void selectConvoyOnRoute(std::u16string_view name)
    {
        selectOwnConvoy();
        m_route = Core::makeRef<Database::AutoTradeLogic>();
        // The route has its name before it is attached and the page is filled last, so the input
        // shows the name from the start.
        m_route->setName(name);
        m_convoy->setAutoTradeLogic(m_route.get());
        hud->setTab(GuiHud::kRouteTab);
        hud->showTabPage();
        hud->fillRouteTab();
    }

    // What the player does, reported by the input as the movie's callbacks make it report.
    void type(std::size_t which, std::u16string_view text)
    {
        GuiTextInput& field = input(which);
        // The order is that of a real edit: the input becomes active, the clip's text changes, and
        // the input reports the change. Setting the variable alone would tell the HUD nothing.
        field.onActivate();
        m_movie->instance()->setVariable((std::string(kInputPaths[which]) + ".textfeld.text").c_str(),
                                         movie::Value(std::u16string(text)));
        field.onTextChanged();
        dispatch();
    }
    void confirm(std::size_t which)
    {
        // Enter's way of ending an edit; the HUD reacts during the dispatch, so the checks have to
        // come after it.
        input(which).confirmInput();
        dispatch();
    }
    void cancel(std::size_t which)
    {
        input(which).cancelInput(false);
        dispatch();
    }
    std::u16string shown(std::size_t which) { return input(which).text(); }

    std::vector<std::u16string> convoyRenames() const
    {
        // All rename requests still in the queue, in their order. A test that repeats must clear
        // the queue first, or earlier names are counted again.
        std::vector<std::u16string> names;
        for (const auto* request : queued<Client::ActionPlayerRenameConvoy>()) {
            names.emplace_back(request->payload().name.view());
        }
        return names;
    }
    std::vector<std::u16string> trekRenames() const
    {
        std::vector<std::u16string> names;
        for (const auto* request : queued<Client::ActionCl2SvTrekRename>()) {
            names.emplace_back(request->payload().name.view());
        }
        return names;
    }
    std::vector<std::u16string> routeRenames() const
    {
        std::vector<std::u16string> names;
        for (const auto* request : queued<Client::ActionAutoTradeName>()) {
            const auto& units = request->payload().name;
            std::u16string name(units.begin(), units.end());
            // This request carries its name as a run of units that may be filled up with zeros, so
            // those at the end are dropped before comparing. A zero inside the name would stay and
            // make the comparison fail.
            while (!name.empty() && name.back() == u'\0') {
                name.pop_back();
            }
            names.push_back(name);
        }
        return names;
    }
    std::string enterTarget() const
    {
        const std::string* path = hud->keyDownPath(GuiHud::kEnterKey);
        return path != nullptr ? *path : std::string("(none)");
    }
    std::string textType(std::size_t which) const
    {
        // The text field's own type in the movie: "input" takes typing, "dynamic" just displays.
        return m_movie->instance()->getVariable((std::string(kInputPaths[which]) + ".textfeld.type").c_str()).toUtf8();
    }

    l10ntest::LoadedTable m_texts{namesTexts()};
    l10ntest::LoadedTable m_panelTexts{panelTexts()};
    Database::Convoy* m_convoy = nullptr;
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::AutoTradeLogic> m_route;
};

struct NameCase {
    const char16_t* typed;
    const char16_t* sent; // none: nothing is sent and the stored name comes back
};
// Spaces, tabs and line breaks go at both ends and stay inside, as in "Hanse Ost". A text of
// nothing else counts as blank, the same as an empty one.
constexpr NameCase kNameCases[] = {
    {u"  Hanse  ", u"Hanse"},
    {u"\r\nX\t", u"X"},
    {u"Hanse Ost", u"Hanse Ost"},
    {u" Lübeck\t\t", u"Lübeck"},
    {u"   \t  \t", nullptr},
    {u"\r\n", nullptr},
    {u"", nullptr},
};

TEST_F(HudNames, TheConvoyNameIsSentTrimmedAndABlankNameBringsBackTheStoredOne)
{
    selectOwnConvoy();
    const std::u16string stored = shown(kConvoyInput);
    // An empty stored name would make the blank cases pass even if nothing were brought back.
    ASSERT_FALSE(stored.empty());
    for (const NameCase& c : kNameCases) {
        sendQueue.clear();
        // Puts the stored name back after the previous case's typing. The last three cases come
        // after sent names and still expect the first one, so a commit must not change the convoy
        // itself.
        hud->restoreNameInputs();
        type(kConvoyInput, c.typed);
        EXPECT_TRUE(hud->nameInputActive());
        confirm(kConvoyInput);
        EXPECT_FALSE(hud->nameInputActive());
        if (c.sent != nullptr) {
            // Compared as a whole list, so a second request for the same edit would fail too.
            EXPECT_EQ(convoyRenames(), std::vector<std::u16string>{c.sent});
            EXPECT_EQ(shown(kConvoyInput), c.sent);
        } else {
            EXPECT_TRUE(convoyRenames().empty());
            EXPECT_EQ(shown(kConvoyInput), stored);
        }
    }
}

TEST_F(HudNames, TheCartTrainNameIsSentTrimmedAndABlankNameBringsBackTheStoredOne)
{
    selectOwnTrek();
    const std::u16string stored = shown(kTrekInput);
    ASSERT_FALSE(stored.empty());
    for (const NameCase& c : kNameCases) {
        sendQueue.clear();
        // Showing the panel again refills the input with the stored name, the part
        // restoreNameInputs plays for the convoy.
        hud->showTrekPanel();
        type(kTrekInput, c.typed);
        confirm(kTrekInput);
        EXPECT_FALSE(hud->nameInputActive());
        if (c.sent != nullptr) {
            EXPECT_EQ(trekRenames(), std::vector<std::u16string>{c.sent});
            EXPECT_EQ(shown(kTrekInput), c.sent);
        } else {
            EXPECT_TRUE(trekRenames().empty());
            EXPECT_EQ(shown(kTrekInput), stored);
        }
        // The trek's name must not also go out as a convoy's, although both inputs sit in the same
        // scroll.
        EXPECT_TRUE(convoyRenames().empty());
    }
}

TEST_F(HudNames, TheRouteNameIsSentTrimmedABlankOneShowsTheRoutesNameAndEnterReturnsToTheTradeButton)
{
    selectConvoyOnRoute(u"Ostsee");
    ASSERT_EQ(shown(kRouteInput), u"Ostsee");
    for (const NameCase& c : kNameCases) {
        sendQueue.clear();
        hud->fillRouteTab();
        // Focus alone already hands the Enter key to the input; the commit below gives it back to
        // the trade button, in the blank cases as well.
        input(kRouteInput).focus();
        dispatch();
        EXPECT_EQ(enterTarget(), kInputPaths[kRouteInput]);
        type(kRouteInput, c.typed);
        confirm(kRouteInput);
        EXPECT_EQ(enterTarget(), GuiHud::kTradeButton);
        EXPECT_FALSE(hud->nameInputActive());
        if (c.sent != nullptr) {
            EXPECT_EQ(routeRenames(), std::vector<std::u16string>{c.sent});
            EXPECT_EQ(shown(kRouteInput), c.sent);
        } else {
            EXPECT_TRUE(routeRenames().empty());
            EXPECT_EQ(shown(kRouteInput), u"Ostsee");
        }
    }
}

TEST_F(HudNames, LeavingAnInputCommitsLikeEnter)
{
    selectOwnConvoy();
    GuiTextInput& field = input(kConvoyInput);
    type(kConvoyInput, u" Kogge ");
    // The input loses the typing without Enter or a cancel, and the name is still trimmed and sent
    // once.
    field.onDeactivate();
    dispatch();
    EXPECT_EQ(convoyRenames(), std::vector<std::u16string>{u"Kogge"});
    EXPECT_EQ(shown(kConvoyInput), u"Kogge");
    EXPECT_FALSE(hud->nameInputActive());
}

TEST_F(HudNames, ACancelledEditSendsNothingAndEveryInputShowsItsStoredNameAgain)
{
    selectConvoyOnRoute(u"Ostsee");
    const std::u16string stored = shown(kConvoyInput);
    type(kConvoyInput, u"Neu");
    cancel(kConvoyInput);
    EXPECT_EQ(shown(kConvoyInput), stored);
    // The cancel must also leave the name in the colour of an own convoy, not just restore its
    // letters.
    EXPECT_EQ(m_movie->instance()->getVariable((std::string(kInputPaths[kConvoyInput]) + ".textfeld.textColor").c_str())
                  .toNumber(),
              double{GuiHud::kOwnNameColour});
    type(kRouteInput, u"Nordsee");
    cancel(kRouteInput);
    EXPECT_EQ(shown(kRouteInput), u"Ostsee");
    EXPECT_FALSE(hud->nameInputActive());

    // The route tab is left before the selection changes to a cart train, which is then edited
    // without a route page open.
    hud->setTab(GuiHud::kNoTab);
    selectOwnTrek();
    const std::u16string trekName = shown(kTrekInput);
    type(kTrekInput, u"Karren");
    cancel(kTrekInput);
    EXPECT_EQ(shown(kTrekInput), trekName);
    // The queue is never cleared in this test, so these three checks cover all the cancelled edits
    // at once.
    EXPECT_TRUE(convoyRenames().empty());
    EXPECT_TRUE(trekRenames().empty());
    EXPECT_TRUE(routeRenames().empty());
}

TEST_F(HudNames, TheFocusedConvoyOrRouteInputTakesTheEnterKeyTheCartTrainInputDoesNot)
{
    selectConvoyOnRoute(u"Ostsee");
    input(kConvoyInput).focus();
    dispatch();
    EXPECT_EQ(enterTarget(), kInputPaths[kConvoyInput]);
    input(kTrekInput).focus();
    dispatch();
    // The convoy input had the key before, so an unchanged path shows that the cart train's input
    // did not claim it.
    EXPECT_EQ(enterTarget(), kInputPaths[kConvoyInput]);
    input(kRouteInput).focus();
    dispatch();
    EXPECT_EQ(enterTarget(), kInputPaths[kRouteInput]);
}

TEST_F(HudNames, ThePointerOnTheHudLetsOnlyAnOwnConvoysNameAndTheRouteTabsNameBeTyped)
{
    // The convoy's name depends on the owner alone and the route's on the open tab alone, so a
    // foreign convoy's route name can be typed. The four cases are all combinations of the two.
    struct Case {
        bool own;
        std::int32_t tab;
        bool convoyEditable;
        bool routeEditable;
    };
    const Case cases[] = {
        {true, GuiHud::kNoTab, true, false},
        {true, GuiHud::kRouteTab, true, true},
        {false, GuiHud::kNoTab, false, false},
        {false, GuiHud::kRouteTab, false, true},
    };
    for (const Case& c : cases) {
        if (c.own) {
            selectOwnConvoy();
        } else {
            selectForeignConvoy();
        }
        hud->setTab(c.tab);
        // Activating the movie stands for the pointer coming onto the HUD, and that is when the
        // inputs are switched.
        m_hudMovie->activate();
        dispatch();
        const std::string label = std::string(c.own ? "own" : "foreign") + " tab " + std::to_string(c.tab);
        // Both sides are checked, the element's focus and the clip's field type, since an input
        // that differs between them would take focus without typing or the reverse.
        EXPECT_EQ(input(kConvoyInput).isFocusable(), c.convoyEditable) << label;
        EXPECT_EQ(textType(kConvoyInput), c.convoyEditable ? "input" : "dynamic") << label;
        EXPECT_EQ(input(kRouteInput).isFocusable(), c.routeEditable) << label;
        EXPECT_EQ(textType(kRouteInput), c.routeEditable ? "input" : "dynamic") << label;
    }
}

TEST(HudXpTooltipText, BelowTheTopRankTheWayAndTheNeedsAtTheTopTheTotals)
{
    l10ntest::LoadedTable texts{namesTexts()};
    struct Case {
        // Rank 9 and above count as the top: 8 still gives the "bar" text, 9 and 12 the "max"
        // ones.
        std::int32_t rank;
        // Shown as a whole percentage rounded down, so 0.257 reads 25% and 0.999 reads 99%, never
        // a full bar before its time. The top rank's texts leave it out.
        float progress;
        std::uint64_t gold;
        // At the top rank a third count of exactly 1 picks the "max0" text, which drops that
        // count; 0 and 3 both keep the "max" text and show it.
        std::uint32_t counts[3];
        const char16_t* text;
    };
    const Case cases[] = {
        {0, 0.0f, 1500, {2, 3, 1}, u"bar 0%|1500 g|2|3|1"},
        {3, 0.257f, 20, {0, 0, 0}, u"bar 25%|20 g|0|0|0"},
        {8, 0.999f, 1, {1, 1, 1}, u"bar 99%|1 g|1|1|1"},
        {9, 1.0f, 90000, {12, 40, 1}, u"max0 90000 g|12|40"},
        {9, 1.0f, 90000, {12, 40, 3}, u"max 90000 g|12|40|3"},
        {9, 1.0f, 90000, {12, 40, 0}, u"max 90000 g|12|40|0"},
        {12, 1.0f, 5, {0, 0, 1}, u"max0 5 g|0|0"},
        // Assets beyond what the gold text takes show as the largest amount, not wrapped round.
        {9, 1.0f, 5000000000ull, {1, 2, 3}, u"max 2147483647 g|1|2|3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GuiHud::xpTooltipText(c.rank, c.progress, c.gold, c.counts[0], c.counts[1], c.counts[2]).view(),
                  std::u16string_view(c.text))
            << "rank " << c.rank;
    }
}

// With the main overlay bound, whose mouse tooltip the HUD's texts go to.
class HudXpTooltip : public HudNames {
protected:
    HudXpTooltip()
    {
        const std::string text = ScreenTest::bundledMovie("GuiMainOverlay.swf");
        movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
        EXPECT_TRUE(read.movie) << read.error;
        m_overlayMovie->attachView(std::make_unique<movie::MovieView>(read.movie));
        // The element is added under the checksum of its path, and that before onLoaded, so the
        // overlay is there when the movie reports itself loaded.
        m_overlayMovie->addElement(
            ScreenTest::makeScreen<NGFxGUI::GuiMainOverlay>("_level0.overlay", {client.proxies, &client}).get(),
            NGFxGUI::crc32("_level0.overlay"));
        EXPECT_TRUE(m_overlayMovie->onLoaded());
        // Loading can leave messages in the player's queue and in the movie's own, so both are
        // emptied before a test starts.
        player->messageQueue().dispatchAll();
        m_overlayMovie->queue().dispatchAll();
    }
    // Runs before the base fixture's destructor, so the overlay is closed while the HUD and the
    // player still exist.
    ~HudXpTooltip() override { m_overlayMovie->close(); }

    // Asked for anew each time, and null as long as no tooltip is there, which is why the test
    // checks it before use.
    NGFxGUI::GuiTooltipp* tooltip() const { return NGFxGUI::GuiTooltipp::mouseTooltip(); }
    NGFxGUI::GuiFocusElement& xpBar() const { return *hud->elementAt("board_r.xp_bar"); }
    void setStatus(std::uint8_t rank, std::uint64_t total)
    {
        Database::PlayerStatus status;
        status.total = total;
        // These two words come out as the first two counts of the top rank's text, "4|7", and the
        // total as its gold.
        status.word3 = 4;
        status.word4 = 7;
        trader->playerData->setStatusBlock(status);
        trader->setRank(rank);
    }

    Core::RefPtr<NGFxGUI::GuiMovieBase> m_overlayMovie =
        Core::makeRef<NGFxGUI::GuiMovieBase>(0, 5, &client.proxies, player);
};

TEST_F(HudXpTooltip, TheBarsMouseShowsTheTooltipTheDateSignalsRenewItAndLeavingHidesIt)
{
    ASSERT_NE(tooltip(), nullptr);
    setStatus(9, 2500);
    xpBar().focus();
    dispatch();
    EXPECT_TRUE(hud->xpTooltipShown());
    EXPECT_TRUE(tooltip()->isShown());
    // Rank 9 with a third count of 0, hence the "max" text with all three counts.
    EXPECT_EQ(tooltip()->text(), u"max 2500 g|4|7|0");

    // A new day or game speed writes the tooltip anew while it is up.
    struct Renewal {
        Client::GuiSignalId signal;
        std::uint8_t rank;
        std::uint64_t total;
        const char16_t* text;
    };
    // The second case also drops the rank to 3, so the renewal has to choose the text again and
    // not just its numbers: the total of 3200 gives way to the needs, all zero here.
    for (const Renewal& r : {Renewal{Client::GuiSignalId::NewDay, 9, 3100, u"max 3100 g|4|7|0"},
                             Renewal{Client::GuiSignalId::GameSpeed, 3, 3200, u"bar 0%|0 g|0|0|0"}}) {
        setStatus(r.rank, r.total);
        // The signal is handed straight to the HUD and the text checked without a dispatch, so the
        // renewal has to happen within the call.
        hud->onGuiSignal(Client::GuiSignal(r.signal, 0, -1, 0));
        EXPECT_EQ(tooltip()->text(), r.text) << static_cast<int>(r.signal);
        EXPECT_TRUE(tooltip()->isShown());
    }

    xpBar().unfocus();
    dispatch();
    EXPECT_FALSE(hud->xpTooltipShown());
    EXPECT_FALSE(tooltip()->isShown());
    // Hidden, it stays hidden through the signals.
    hud->onGuiSignal(Client::GuiSignal(Client::GuiSignalId::NewDay, 0, -1, 0));
    // The signal may write a text, but it must not bring back a tooltip that the mouse has left.
    EXPECT_FALSE(tooltip()->isShown());
    EXPECT_FALSE(hud->xpTooltipShown());
}

TEST(HudNamesTexts, TheExperienceTooltipsTextsAreInBothLocaleTables)
{
    const char* const ids[] = {"ID_GUI_TTD_XP_BAR", "ID_GUI_TTD_XP_BAR_MAX", "ID_GUI_TTD_XP_BAR_MAX0"};
    // The tests above load texts of their own under these ids, so a missing entry in the real
    // tables would not show there.
    l10ntest::expectInBothLocaleTables(ids);
}

} // namespace
