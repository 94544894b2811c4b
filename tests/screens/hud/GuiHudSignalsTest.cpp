// The HUD's GUI signals and its end-of-tween chain over the bundled movie: what each signal
// rewrites, the town view's entry and exit, the buttons' locks and the chains driven by the real
// tween ends through the HUD's own handler, stepped frame by frame.
#include "screens/hud/HudScreenFixture.h"
#include "client/GuiSignal.h"
#include "l10n/L10n.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "screens/hud/GuiHud.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiAnimation.h"
#include "services/gui/GuiMessage.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Client::GuiSignalId;
using NGFxGUI::GuiAnimation;
using NGFxGUI::GuiHud;

// Raises GUI signals at a bound HUD, steps its tweens by hand and reads what changed back from the
// movie's variables. signal() calls the HUD's handler directly, frame() moves the tweens on by one
// step and hands each ended one to the end-of-tween handler, and framesUntil() repeats that until
// a condition holds. Ids link the chains: an end is reported by id, and the handler picks the next
// tween from it. The HUD is bound in the constructor, so a test checks initResult first.
class HudSignals : public ScreenTest::HudScreen {
protected:
    HudSignals() { bindHud(); }
    ~HudSignals() override { releaseHud(); }

    // b defaults to -1, which stands for "no id" in the cases below; the HUD has to take such a
    // signal as meant for the selected convoy.
    void signal(GuiSignalId id, std::int32_t a = 0, std::int32_t b = -1, std::int32_t c = 0)
    {
        hud->onGuiSignal(Client::GuiSignal(id, a, b, c));
    }
    // One frame of the HUD's tweens; every ended tween goes to the HUD's end-of-tween handler.
    void frame()
    {
        // The qualified name switches off virtual dispatch: the base class's tween step runs and
        // an override in GuiHud does not, so whatever else a HUD frame does stays out of these
        // tests.
        hud->NGFxGUI::GuiScreen::updateAnimations();
        // Empties the queue within one frame. Messages of other kinds are popped and dropped, and
        // a tween that onAnimationEnd starts takes its first step in the next frame.
        while (auto message = m_hudMovie->queue().pop()) {
            if (message->id() == NGFxGUI::GuiAniMessage::kId) {
                ended.push_back(static_cast<const NGFxGUI::GuiAniMessage&>(*message).tweenId);
                hud->onAnimationEnd(*message);
            }
        }
    }
    template <class Condition>
    bool framesUntil(Condition done, int limit = 200)
    {
        // done() is asked before each step, so a condition that already holds costs no frame, and
        // again after the loop, so one met by the last allowed frame still counts.
        for (int i = 0; i < limit && !done(); ++i) {
            frame();
        }
        return done();
    }
    const GuiAnimation* tween(const std::string& member) const
    {
        // Gives the first tween on that member, as a pointer into the HUD's own list; read it
        // before the next frame(), which may add or remove tweens.
        for (const GuiAnimation& each : hud->animations()) {
            if (each.memberPath == member) {
                return &each;
            }
        }
        return nullptr;
    }
    bool running(std::int32_t id) const
    {
        for (const GuiAnimation& each : hud->animations()) {
            if (each.id == id) {
                return true;
            }
        }
        return false;
    }
    // Changes the selection in the proxy; tests that want the HUD to react send the Selection
    // signal themselves. The returned id is the one that signals carry in b.
    std::int32_t select(Database::Convoy& convoy)
    {
        const auto id = static_cast<std::int32_t>(client.translation.getId(convoy));
        client.proxies.convoy().selectConvoyById(id);
        return id;
    }
    bool hudVisible(const std::string& relative) const { return visible("_level0.hud." + relative); }
    double hudNumber(const std::string& relative) const { return number("_level0.hud." + relative); }
    std::string panel(const std::string& relative) const { return text("_level0.hud.scroll_r.elemente." + relative); }
    // Writes "-" into the panel's text, so that a rewrite shows.
    void blank(const std::string& relative)
    {
        if (NGFxGUI::GuiTextField* field = hud->panelText(("scroll_r.elemente." + relative).c_str())) {
            field->setText(u"-");
        }
    }
    void openScroll(Database::Convoy& convoy)
    {
        // The selection has to be in the proxy before the signal goes out, as the signal itself
        // carries no convoy. A failed ASSERT leaves this helper, not the test that called it.
        select(convoy);
        signal(GuiSignalId::Selection);
        ASSERT_TRUE(framesUntil([&] { return hud->scrollOpen(); }));
    }

    // As a member it is loaded before the constructor's body binds the HUD and unloaded after the
    // destructor's body has released it, so the panel's texts are there for the HUD's whole life.
    l10ntest::LoadedTable m_texts{panelTexts()};
    // Ids of the ended tweens in the order they ended, 0 included; tests clear it to look at one
    // stretch of frames.
    std::vector<std::int32_t> ended;
};

// Runs its cases in order on one HUD with an open scroll, and later cases build on earlier ones:
// the movie is hidden before it is shown again, and the town view entered before it is left.
TEST_F(HudSignals, EachSignalRewritesItsPartOfTheHud)
{
    ASSERT_TRUE(initResult);
    Database::Convoy& convoy = convoyOf(*trader, 1, 1, 500);
    openScroll(convoy);
    const auto convoyId = static_cast<std::int32_t>(client.translation.getId(convoy));
    struct Case {
        const char* what;
        GuiSignalId id;
        std::int32_t a;
        std::int32_t b;
        std::int32_t c;
        std::function<void()> before;
        std::function<bool()> done;
    };
    // The convoy cases turn on b. The selected convoy's id or -1 must rewrite the panel, so "-"
    // becomes "2"; convoyId + 1000 names another convoy, so the "-" must survive.
    const std::vector<Case> cases = {
        {"cargo of the selected convoy rewrites its hold", GuiSignalId::Cargo, 0, convoyId, 0,
         [&] { blank("konvoi.laderaum"); },
         [&] { return panel("konvoi.laderaum") != "-"; }},
        {"health of the selected convoy", GuiSignalId::ConvoyHealth, 0, convoyId, 0,
         [&] { blank("konvoi.health"); },
         [&] { return panel("konvoi.health").find('%') != std::string::npos; }},
        {"a journey of the selected convoy refreshes the panel", GuiSignalId::Journey, 0, convoyId, 0,
         [&] { blank("konvoi.schiffe"); }, [&] { return panel("konvoi.schiffe") == "2"; }},
        {"a journey of another convoy leaves it", GuiSignalId::Journey, 0, convoyId + 1000, 0,
         [&] { blank("konvoi.schiffe"); }, [&] { return panel("konvoi.schiffe") == "-"; }},
        // Their senders raise these only for the selected convoy or cart train, without its id.
        {"a journey of the selected convoy raised without its id", GuiSignalId::Journey, 0, -1, 0,
         [&] { blank("konvoi.schiffe"); }, [&] { return panel("konvoi.schiffe") == "2"; }},
        {"its state raised without its id", GuiSignalId::ConvoyState, 0, -1, 0, [&] { blank("konvoi.schiffe"); },
         [&] { return panel("konvoi.schiffe") == "2"; }},
        {"its new name raised without its id", GuiSignalId::ConvoyName, 0, -1, 0, [&] { blank("konvoi.schiffe"); },
         [&] { return panel("konvoi.schiffe") == "2"; }},
        {"a ship's flag names its convoy: another one's leaves it", GuiSignalId::ShipFlag, 0, convoyId + 1000, 0,
         [&] { blank("konvoi.schiffe"); }, [&] { return panel("konvoi.schiffe") == "-"; }},
        {"a hastened tower", GuiSignalId::TowerFlag, 0, 7, 0, [&] { hud->showReload(7); },
         [&] { return hud->reloadState(0) == GuiHud::kReloadHastened; }},
        {"the whole movie hidden", GuiSignalId::GuiShown, 0, -1, 0, [] {},
         [&] { return !visible("_level0"); }},
        {"and shown again", GuiSignalId::GuiShown, 1, -1, 0, [] {}, [&] { return visible("_level0"); }},
        {"the town view entered", GuiSignalId::TownViewEntered, 0, -1, 0, [] {},
         [&] { return hud->townView() && hudVisible("scroll_t"); }},
        {"and left", GuiSignalId::TownViewLeft, 0, -1, 0, [] {},
         [&] { return !hud->townView() && running(14); }},
    };
    for (const Case& c : cases) {
        c.before();
        // No frame passes between the signal and the check, so the effect has to be there when the
        // handler returns; for leaving the town view that is tween 14 already running.
        signal(c.id, c.a, c.b, c.c);
        EXPECT_TRUE(c.done()) << c.what;
    }
}

TEST_F(HudSignals, SignalFiftyNineShowsOrHidesTheWholeMovie)
{
    ASSERT_TRUE(initResult);
    for (std::int32_t a : {0, 1, 0, 5}) {
        signal(GuiSignalId::GuiShown, a);
        EXPECT_EQ(visible("_level0"), a != 0) << a;
    }
}

TEST_F(HudSignals, ATweenEndingWithAnIdTheChainDoesNotKnowIsIgnored)
{
    ASSERT_TRUE(initResult);
    const std::size_t tweens = hud->animations().size();
    const bool shown = hudVisible("scroll_t");
    // 6 is the id on the last of the tab buttons' fades, so ignoring it is what ends that chain.
    // An unchanged number of tweens shows that nothing was started.
    for (std::int32_t id : {6, 16, 17, 18, 30, 32, 99}) {
        hud->onAnimationEnd(NGFxGUI::GuiAniMessage(id, 0));
        EXPECT_EQ(hud->animations().size(), tweens) << id;
    }
    EXPECT_EQ(hudVisible("scroll_t"), shown);
    EXPECT_FALSE(hud->scrollOpen());
}

TEST_F(HudSignals, TheScrollUnrollsThroughTheRealTweenEnds)
{
    ASSERT_TRUE(initResult);
    select(convoyOf(*trader, 1, 1, 500));
    signal(GuiSignalId::Selection);
    ASSERT_TRUE(running(GuiHud::kScrollFadeInTween));
    ASSERT_TRUE(framesUntil([&] { return running(GuiHud::kScrollUnrollTween); }));
    const GuiAnimation* edge = tween("scroll_r.scroll_b._y");
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->from, 22.0);
    EXPECT_EQ(edge->to, 226.0);
    EXPECT_EQ(edge->frames, 10);
    // Once the content tween runs, the unroll has ended: the edge stands at its full 226 and the
    // content clip is visible, before its alpha has reached 100.
    ASSERT_TRUE(framesUntil([&] { return running(GuiHud::kScrollContentInTween); }));
    EXPECT_EQ(hudNumber("scroll_r.scroll_b._y"), 226.0);
    EXPECT_TRUE(hudVisible("scroll_r.elemente"));
    ASSERT_TRUE(framesUntil([&] { return hud->scrollOpen(); }));
    EXPECT_FALSE(hud->scrollAnimating());
    EXPECT_EQ(hudNumber("scroll_r.elemente._alpha"), 100.0);
    const std::vector<std::int32_t> chain = {GuiHud::kScrollFadeInTween, GuiHud::kScrollUnrollTween,
                                             GuiHud::kScrollContentInTween};
    std::vector<std::int32_t> seen;
    for (std::int32_t id : ended) {
        // Tweens with id 0 run beside the chain and their end starts nothing, so they are left out
        // before the exact comparison.
        if (id != 0) {
            seen.push_back(id);
        }
    }
    EXPECT_EQ(seen, chain);

    // Clearing the selection rolls it up again: 11 -> 12 -> 13.
    client.proxies.convoy().selectConvoy(nullptr);
    signal(GuiSignalId::Selection);
    ASSERT_TRUE(framesUntil([&] { return !hud->scrollOpen() && !hud->scrollAnimating(); }));
    EXPECT_FALSE(hudVisible("scroll_r"));
}

TEST_F(HudSignals, LeavingTheTownViewKeepsOccupiedReloadSlotsButParksTheirIndicators)
{
    ASSERT_TRUE(initResult);
    signal(GuiSignalId::TownViewEntered);
    hud->showReload(7);
    hud->showReload(8);
    ASSERT_TRUE(hudVisible("reloads.reload1"));
    signal(GuiSignalId::TownViewLeft);
    // n is the clip's number, counted from 1, while slots count from 0: for n = 2, slot 1 must
    // hold building 6 + 2 = 8.
    for (int n : {1, 2}) {
        EXPECT_EQ(hud->reloadBuilding(n - 1), 6 + n) << "the slot stays occupied";
        EXPECT_FALSE(hudVisible("reloads.reload" + std::to_string(n)));
        EXPECT_EQ(hudNumber("reloads.reload" + std::to_string(n) + "._x"), hud->boardWidth() + GuiHud::kOffScreen);
    }
    EXPECT_EQ(hud->reloadBuilding(2), -1);
    // The top scroll stays for the 45-frame delay, then hides.
    EXPECT_TRUE(hudVisible("scroll_t"));
    // 44 frames stop one short of the delay, so the scroll must still be there. The limit of 5
    // below then lets tween 14 end no later than frame 49.
    for (int i = 0; i < 44; ++i) {
        frame();
    }
    EXPECT_TRUE(hudVisible("scroll_t"));
    ASSERT_TRUE(framesUntil([&] { return !running(14); }, 5));
    EXPECT_FALSE(hudVisible("scroll_t"));
}

TEST_F(HudSignals, EnteringTheTownViewAgainDuringTheDelayKeepsTheTopScroll)
{
    ASSERT_TRUE(initResult);
    signal(GuiSignalId::TownViewEntered);
    signal(GuiSignalId::TownViewLeft);
    frame();
    signal(GuiSignalId::TownViewEntered);
    // Whether the delay runs out or was cancelled, tween 14 must be gone before the check: its end
    // is the moment that could hide the scroll.
    ASSERT_TRUE(framesUntil([&] { return !running(14); }));
    EXPECT_TRUE(hudVisible("scroll_t"));
    EXPECT_TRUE(hud->townView());
}

TEST_F(HudSignals, WhileTheFleetListIsOpenTheBoardButtonsCannotTakeTheFocus)
{
    ASSERT_TRUE(initResult);
    const std::vector<const char*> locked = {"board_l.button",   "board_l.button_minus", "board_r.button",
                                             "options_button",   "keyset.button_k",      "keyset.button_f4",
                                             "scroll_t.elemente.button_re"};
    // The signal goes out with the same arguments for opening and closing, so the HUD has to read
    // the state from the proxy, which is therefore set first.
    client.proxies.convoy().showFleetList(true);
    signal(GuiSignalId::FleetListShown);
    for (const char* path : locked) {
        NGFxGUI::GuiFocusElement* button = hud->elementAt(path);
        ASSERT_NE(button, nullptr) << path;
        EXPECT_TRUE(button->isEnabled()) << path;
        EXPECT_FALSE(button->isFocusable()) << path;
        EXPECT_FALSE(button->isSelectable()) << path;
    }
    NGFxGUI::GuiFocusElement* liste = hud->elementAt("board_r.button_liste");
    ASSERT_NE(liste, nullptr);
    EXPECT_TRUE(liste->isFocusable()) << "the fleet list's own button stays";
    client.proxies.convoy().showFleetList(false);
    signal(GuiSignalId::FleetListShown);
    for (const char* path : locked) {
        EXPECT_TRUE(hud->elementAt(path)->isFocusable()) << path;
        EXPECT_TRUE(hud->elementAt(path)->isSelectable()) << path;
    }
}

TEST_F(HudSignals, InConstructionModeTheBoardAndMinimapButtonsAreDisabled)
{
    ASSERT_TRUE(initResult);
    // all() below is true for empty lists, so without these checks the test could pass without
    // looking at a button.
    ASSERT_FALSE(hud->boardButtons().empty());
    ASSERT_FALSE(hud->townButtons().empty());
    // True when each button is both enabled and focusable, or neither, as asked. all(false) is not
    // the opposite of all(true): a mixed state fails both.
    const auto all = [&](bool enabled) {
        bool same = true;
        for (const auto& button : hud->boardButtons()) {
            same = same && button->isEnabled() == enabled && button->isFocusable() == enabled;
        }
        for (const auto* list : {&hud->townButtons(), &hud->hideoutButtons(), &hud->villageButtons()}) {
            for (const auto& button : *list) {
                same = same && button->isEnabled() == enabled && button->isFocusable() == enabled;
            }
        }
        return same;
    };
    struct Case {
        std::int32_t a;
        std::int32_t c;
        bool enabled;
    };
    // The construction menu itself (a = 0) changes nothing.
    for (const Case& c : {Case{1, 1, false}, Case{0, 0, false}, Case{1, 0, true}, Case{0, 1, true}}) {
        // Each a = 0 case carries the c that would flip the current state if it were heeded: after
        // {1, 1} has disabled the buttons, {0, 0} must not enable them, and after {1, 0} has
        // enabled them, {0, 1} must not disable them.
        signal(GuiSignalId::Construction, c.a, -1, c.c);
        EXPECT_TRUE(all(c.enabled)) << c.a << " " << c.c;
    }
}

TEST_F(HudSignals, AnUnfocusedTownMarkerHoldsThenFadesOutItsButtonsAndItsName)
{
    ASSERT_TRUE(initResult);
    client.proxies.townList().addTown(world->towns()[0].get());
    hud->updateTownMarkers();
    NGFxGUI::TownInfoButton* marker = hud->townMarkers()[0].get();
    ASSERT_TRUE(marker->getVariableBool("_visible"));
    // Without the town-name option the name comes and goes with the focus.
    client.proxies.game().setStateFlagA(false);
    dispatch();
    hud->onTownMarkerFocus(NGFxGUI::GuiMessage(marker->elementId(), NGFxGUI::GuiMessage::kFocus, marker));
    ASSERT_TRUE(framesUntil([&] { return hud->animations().empty(); }));
    EXPECT_TRUE(hudVisible("towns.stadt_00.elemente"));
    EXPECT_TRUE(hudVisible("towns.stadt_00.text_name"));
    ended.clear();
    hud->onTownMarkerUnfocus(NGFxGUI::GuiMessage(marker->elementId(), NGFxGUI::GuiMessage::kUnfocus, marker));
    ASSERT_TRUE(framesUntil(
        [&] { return !hudVisible("towns.stadt_00.elemente") && !hudVisible("towns.stadt_00.text_name"); }));
    EXPECT_EQ(hudNumber("towns.stadt_00.elemente._alpha"), 0.0);
    EXPECT_EQ(hudNumber("towns.stadt_00.text_name._alpha"), 0.0);
    // 22 and 23 are started by the unfocus itself, for the buttons and the name; 24 and 25 must
    // have ended as well. Their order is not checked.
    for (std::int32_t id : {22, 23, 24, 25}) {
        EXPECT_NE(std::find(ended.begin(), ended.end(), id), ended.end()) << id;
    }
    EXPECT_TRUE(marker->getVariableBool("_visible")) << "the marker itself stays";
}

} // namespace

namespace {

TEST_F(HudSignals, TheTabButtonsFadeOutAndInOneAfterAnotherFromTheFirstTweenEnd)
{
    ASSERT_TRUE(initResult);
    // What each end starts: a linear fade of 20 frames with the next id.
    struct Fade {
        // The id whose end starts this fade; next is the id the fade itself carries, so each row's
        // next is the following row's ended.
        std::int32_t ended;
        const char* member;
        double from;
        double to;
        std::int32_t next;
    };
    const Fade chain[] = {
        {1, "scroll_r.elemente.button_waren._alpha", 100.0, 0.0, 2},
        {2, "scroll_r.elemente.button_route._alpha", 100.0, 0.0, 3},
        {3, "scroll_r.elemente.button_schiffe._alpha", 0.0, 100.0, 4},
        {4, "scroll_r.elemente.button_waren._alpha", 0.0, 100.0, 5},
        {5, "scroll_r.elemente.button_route._alpha", 0.0, 100.0, 6},
    };
    hud->onAnimationEnd(NGFxGUI::GuiAniMessage(1, 0));
    for (const Fade& fade : chain) {
        const GuiAnimation* running = tween(fade.member);
        ASSERT_NE(running, nullptr) << "after " << fade.ended;
        EXPECT_EQ(running->id, fade.next);
        EXPECT_EQ(running->mode, GuiAnimation::kLinear);
        EXPECT_EQ(running->frames, 20);
        EXPECT_EQ(running->from, fade.from);
        EXPECT_EQ(running->to, fade.to);
        if (fade.ended == 4) {
            // The options button slides in beside the last two fades: eased, 80 frames, two a step.
            const GuiAnimation* slide = tween("options_button._x");
            ASSERT_NE(slide, nullptr);
            EXPECT_EQ(slide->mode, GuiAnimation::kEaseInOut);
            EXPECT_EQ(slide->frames, 80);
            EXPECT_EQ(slide->from, 100.0);
            EXPECT_EQ(slide->to, 1565.0);
            EXPECT_EQ(slide->id, 0) << "its end starts nothing";
        }
        ended.clear();
        // 10 of the 20 linear frames: a fade from 100 to 0 stands at exactly 50, and nothing has
        // ended yet.
        for (int i = 0; i < 10; ++i) {
            frame();
        }
        EXPECT_EQ(hudNumber(fade.member), (fade.from + fade.to) / 2.0) << "half way after " << fade.ended;
        EXPECT_TRUE(ended.empty()) << fade.ended;
        for (int i = 0; i < 9; ++i) {
            frame();
        }
        // The slide began together with the fade of the row before, so here it has taken 20 + 19 =
        // 39 of its 40 steps and is still listed.
        if (fade.ended == 5) {
            EXPECT_NE(tween("options_button._x"), nullptr) << "the slide's 39th step";
        }
        // The 20th frame ends the fade, and the handler starts the next row's tween within the
        // same call, ready for the next round's lookup.
        frame();
        EXPECT_EQ(hudNumber(fade.member), fade.to) << fade.ended;
        EXPECT_EQ(std::count(ended.begin(), ended.end(), fade.next), 1) << "ends after its 20 frames";
        if (fade.ended == 4) {
            // 20 steps of two frames are 40 of 80, and the ease passes the middle there: (100 +
            // 1565) / 2 = 832.5.
            EXPECT_EQ(hudNumber("options_button._x"), 832.5) << "half way after 20 steps";
        }
    }
    EXPECT_EQ(hudNumber("scroll_r.elemente.button_waren._alpha"), 100.0);
    EXPECT_EQ(hudNumber("scroll_r.elemente.button_route._alpha"), 100.0);
    EXPECT_EQ(hudNumber("scroll_r.elemente.button_schiffe._alpha"), 100.0);
    // Tween 6 ends the chain, and the slide ends with it, after its 40 steps.
    EXPECT_EQ(tween("options_button._x"), nullptr);
    EXPECT_EQ(hudNumber("options_button._x"), 1565.0);
    EXPECT_TRUE(hud->animations().empty());
}

TEST_F(HudSignals, TheMoviesFrameStepsTheHudsTweensAndItsQueueHandsOnTheirEnds)
{
    ASSERT_TRUE(initResult);
    hud->onAnimationEnd(NGFxGUI::GuiAniMessage(1, 0));
    ASSERT_TRUE(running(2));
    // As the GUI player runs a frame: the movie's elements advance, then its queue is dispatched.
    for (int i = 0; i < 20; ++i) {
        // advance() gets 0 seconds and the tweens still move on, as they count frames and not
        // time.
        m_hudMovie->advance(0.0f);
        m_hudMovie->queue().dispatchAll();
    }
    EXPECT_EQ(hudNumber("scroll_r.elemente.button_waren._alpha"), 0.0);
    EXPECT_FALSE(running(2));
    EXPECT_TRUE(running(3)) << "the end reached the HUD's chain through the movie's queue";
}

} // namespace
