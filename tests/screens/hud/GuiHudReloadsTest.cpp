// The HUD's reload gauges, hint strip and add-on video group over the bundled movie: the chains
// are stepped frame by frame, each ended tween handed to the HUD's chain as the end-of-tween
// dispatch does.
#include "screens/hud/HudScreenFixture.h"
#include "client/ClientConfig.h"
#include "client/Ui/UiProxyMessages.h"
#include "client/Ui/UiProxyVideo.h"
#include "screens/hud/GuiHud.h"
#include "screens/common/HintList.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/GuiMessage.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using NGFxGUI::GuiHud;

// Exercises three independent groups of the HUD: the reload gauges, the hint strip and the video
// group. A test calls the HUD directly or lets passSignals deliver what the proxies posted, and
// then frame steps the tweens and feeds each ended one to continueGroupTween, which starts the
// next step or clears up. Gauge slots are kept in the HUD, while hints and videos also live in the
// client proxies, so those tests check both sides. Ids the chain refuses gather in unknown, which
// must stay empty where a whole chain runs through.
class HudGroups : public ScreenTest::HudScreen {
protected:
    HudGroups()
    {
        // The configuration and its video names are in place before the HUD is bound and before a
        // video is queued.
        client.clientConfig = &config;
        config.data.eventVideos.assign(55, "Videos/Event.bik");
        bindHud();
    }
    ~HudGroups() override
    {
        // The HUD goes first, while the proxies and the configuration it was bound with still
        // exist.
        releaseHud();
        client.proxies.video().clearAll();
        // The config member is destroyed after this body and before the base class, so the client
        // must let go of the pointer here.
        client.clientConfig = nullptr;
    }

    // One frame of the HUD's tweens; every tween that ended goes on to the chain. The ids the
    // chain did not know are kept.
    void frame()
    {
        // The qualified name runs the base class's step, whatever the HUD itself overrides. The
        // ends are then passed on below and not by the HUD's own handling.
        hud->NGFxGUI::GuiScreen::updateAnimations();
        // The queue is emptied completely, so messages that a continued chain adds meanwhile are
        // handled in the same frame.
        while (auto message = m_hudMovie->queue().pop()) {
            // static_cast checks nothing itself; the id tells that the message is of this type.
            // Other messages are dropped.
            if (message->id() == NGFxGUI::GuiAniMessage::kId) {
                const auto& ended = static_cast<const NGFxGUI::GuiAniMessage&>(*message);
                if (!hud->continueGroupTween(ended.tweenId, ended.secondId)) {
                    unknown.push_back(ended.tweenId);
                }
            }
        }
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }
    // Frames until the condition holds; false when it still does not after the limit.
    template <class Condition>
    bool framesUntil(Condition done, int limit = 200)
    {
        // The condition is tested before each frame, so none is run when it already holds.
        for (int i = 0; i < limit && !done(); ++i) {
            frame();
        }
        // Tested once more, so a condition that comes true in the very last frame still counts.
        return done();
    }
    // Gives the first tween on the member, or null if there is none. The pointer leads into the
    // HUD's list, so it is fetched again after frames or after a call that starts tweens.
    const NGFxGUI::GuiAnimation* tweenOn(const std::string& member) const
    {
        const auto& tweens = hud->animations();
        const auto found = std::ranges::find(tweens, member, &NGFxGUI::GuiAnimation::memberPath);
        return found != tweens.end() ? &*found : nullptr;
    }
    double hudNumber(const std::string& relative) const { return number("_level0.hud." + relative); }
    bool hudVisible(const std::string& relative) const { return visible("_level0.hud." + relative); }
    // Takes the movie's number, which starts at 1, while the HUD's slots start at 0: button 1
    // belongs to slot 0. The result is null if the element is missing or no button.
    NGFxGUI::GuiButton* haste(int n) const
    {
        return dynamic_cast<NGFxGUI::GuiButton*>(
            hud->elementAt(("reloads.reload" + std::to_string(n) + ".button_haste").c_str()));
    }

    // The hint strip.
    std::int32_t newHint(std::int32_t town)
    {
        client.proxies.messages().addHint(Client::AdvisorHint::kTown, 0, town);
        return client.proxies.messages().hints().back().id;
    }
    bool proxyHas(std::int32_t id)
    {
        const auto& hints = client.proxies.messages().hints();
        return std::ranges::find(hints, id, &Client::AdvisorHint::id) != hints.end();
    }
    // The cell is the row's place in the strip, not the hint's id, so after a removal the same
    // path can belong to another hint.
    std::string rowText(int cell) const
    {
        return "dovar.group_elemente.list_item_" + std::to_string(cell) + ".button_set.mctext._x";
    }

    // The video proxy.
    std::int32_t queueVideo(std::int32_t event)
    {
        EXPECT_TRUE(client.proxies.video().queueVideo(Client::UiProxyVideo::kEvent, event, 0));
        return client.proxies.video().entries().back().serial;
    }
    bool videoQueued(std::int32_t serial)
    {
        const auto& entries = client.proxies.video().entries();
        return std::ranges::find(entries, serial, &Client::UiVideoEntry::serial) != entries.end();
    }

    // The hint and video signals the proxies posted since the last call, handed to the HUD as
    // its signal handler does; the others are dropped.
    std::vector<ClientTest::Signal> passSignals()
    {
        std::vector<ClientTest::Signal> passed;
        for (const ClientTest::Signal& signal : takeSignals()) {
            if (signal.id == static_cast<std::uint32_t>(Client::GuiSignalId::Hint)) {
                hud->onHintSignal(signal.a, signal.b);
            } else if (signal.id == static_cast<std::uint32_t>(Client::GuiSignalId::VideoPanel)) {
                hud->onVideoSignal(signal.a, signal.b);
            } else {
                // Skips the push below, so the returned list holds just the signals the HUD was
                // given.
                continue;
            }
            passed.push_back(signal);
        }
        return passed;
    }

    // The client holds a pointer to it from the constructor to the destructor.
    Client::ClientConfig config;
    // Collects the ids of ended tweens that continueGroupTween turned down.
    std::vector<std::int32_t> unknown;
};

// Slots fill in order, so slot 0 holds tower 100 and slot 9 tower 109. Tower 110 finds none free
// and is left out without pushing another away.
TEST_F(HudGroups, TenTowersTakeTheTenSlotsAndAnEleventhGetsNoGauge)
{
    ASSERT_TRUE(initResult);
    for (std::int32_t building = 100; building <= 110; ++building) {
        hud->showReload(building);
    }
    for (int n = 1; n <= GuiHud::kReloadSlots; ++n) {
        EXPECT_EQ(hud->reloadBuilding(n - 1), 99 + n);
        EXPECT_EQ(hud->reloadState(n - 1), GuiHud::kReloadShown);
        EXPECT_TRUE(hudVisible("reloads.reload" + std::to_string(n)));
        EXPECT_EQ(haste(n)->getTooltipId(), 99 + n) << "the haste signal names the tower by it";
    }
    // Two frames are enough for the gauge to fade in fully.
    frames(2);
    EXPECT_EQ(hudNumber("reloads.reload10._alpha"), 100.0);
    // The busy slots keep their towers: the eleventh has none.
    hud->hasteReload(110);
    for (int slot = 0; slot < GuiHud::kReloadSlots; ++slot) {
        EXPECT_NE(hud->reloadBuilding(slot), 110);
        EXPECT_EQ(hud->reloadState(slot), GuiHud::kReloadShown);
    }
}

// Up to 1 the angle is 360 * progress, above 1 it is 360 * (2 - progress). The first mask takes it
// up to 180 and the second from 180 on. So 0.75 gives 270, split into 180 and 270, and 1.75 gives
// 90, split into 90 and 180.
TEST_F(HudGroups, TheGaugeTurnsRedUpToOneAndGreenAbove)
{
    ASSERT_TRUE(initResult);
    hud->showReload(7);
    struct Case {
        double progress;
        std::int32_t state;
        double first;  // "maske1._rotation"
        double second; // "maske2._rotation"
    };
    // The value 1.0 is still red and 1.01 already green. The last case goes from 2.0 back to 0.1
    // and checks that a green gauge turns red again.
    for (const Case& c : {Case{0.25, GuiHud::kReloadRed, 90.0, 180.0}, Case{0.5, GuiHud::kReloadRed, 180.0, 180.0},
                          Case{0.75, GuiHud::kReloadRed, 180.0, 270.0}, Case{1.0, GuiHud::kReloadRed, 180.0, 360.0},
                          Case{1.01, GuiHud::kReloadGreen, 180.0, 356.4}, Case{1.25, GuiHud::kReloadGreen, 180.0, 270.0},
                          Case{1.75, GuiHud::kReloadGreen, 90.0, 180.0}, Case{2.0, GuiHud::kReloadGreen, 0.0, 180.0},
                          Case{0.1, GuiHud::kReloadRed, 36.0, 180.0}}) {
        hud->drawReloadProgress(0, c.progress);
        EXPECT_EQ(hud->reloadState(0), c.state) << c.progress;
        // A small tolerance is used because angles such as 356.4 have no exact binary form.
        EXPECT_NEAR(hudNumber("reloads.reload1.maske1._rotation"), c.first, 1e-9) << c.progress;
        EXPECT_NEAR(hudNumber("reloads.reload1.maske2._rotation"), c.second, 1e-9) << c.progress;
        // The red and the green halves exclude each other, so both pairs are checked for every
        // progress.
        const bool red = c.state == GuiHud::kReloadRed;
        for (const char* half : {"oben_red", "unten_red"}) {
            EXPECT_EQ(hudVisible(std::string("reloads.reload1.") + half), red) << c.progress << " " << half;
        }
        for (const char* half : {"oben_green", "unten_green"}) {
            EXPECT_EQ(hudVisible(std::string("reloads.reload1.") + half), !red) << c.progress << " " << half;
        }
        // Drawing progress alone sets off no flash, not even at 2.0.
        EXPECT_FALSE(hudVisible("reloads.reload1.flash"));
    }
}

// Follows a slot from the haste order through the flash until it is parked and ready for the next
// tower.
TEST_F(HudGroups, AHastenedTowerFlashesWhenReloadedAndItsSlotIsFreedAndParked)
{
    ASSERT_TRUE(initResult);
    hud->showReload(7);
    hud->hasteReload(7);
    EXPECT_EQ(hud->reloadState(0), GuiHud::kReloadHastened);
    EXPECT_FALSE(haste(1)->isEnabled());
    hud->hasteReload(7);
    EXPECT_EQ(hud->reloadState(0), GuiHud::kReloadHastened) << "only a shown slot is hastened";
    // Hastening does not hide the gauge: after these frames it still stands there at full alpha.
    frames(4);
    EXPECT_TRUE(hudVisible("reloads.reload1"));
    EXPECT_EQ(hudNumber("reloads.reload1._alpha"), 100.0);

    // Without a siege the tower's progress is 0: it has reloaded.
    hud->updateReload(0);
    EXPECT_TRUE(hudVisible("reloads.reload1.flash"));
    // The slot is given up as soon as the flash starts, while the gauge is still on the screen.
    EXPECT_EQ(hud->reloadBuilding(0), -1);
    EXPECT_EQ(hud->reloadState(0), GuiHud::kReloadFree);
    EXPECT_EQ(hudNumber("reloads.reload1.maske2._rotation"), 180.0);
    ASSERT_TRUE(framesUntil([&] { return !hudVisible("reloads.reload1"); }));
    // From here on everything the last tower changed must be back at its start: masks, flash,
    // place and button. Otherwise the next tower in this slot would inherit it.
    EXPECT_EQ(hudNumber("reloads.reload1.maske1._rotation"), 0.0);
    EXPECT_EQ(hudNumber("reloads.reload1.maske2._rotation"), 180.0);
    EXPECT_EQ(hudNumber("reloads.reload1.flash._alpha"), 0.0);
    EXPECT_EQ(hudNumber("reloads.reload1._x"), hud->boardWidth() + GuiHud::kOffScreen);
    EXPECT_TRUE(haste(1)->isEnabled());
    EXPECT_TRUE(haste(1)->isFocusable());
    EXPECT_TRUE(haste(1)->isSelectable());
    // The button's tooltip id named the tower. It goes back to 0, so the parked button names none.
    EXPECT_EQ(haste(1)->getTooltipId(), 0);
    EXPECT_TRUE(unknown.empty());
}

// Two gauges are asked to fade at the same time, and only the one without a focused button does.
TEST_F(HudGroups, AShownGaugeFadesOutUnlessThePointerIsOnItsButton)
{
    ASSERT_TRUE(initResult);
    hud->showReload(7);
    hud->showReload(8);
    // Lets the fade-in end first. Its tween runs on the same alpha member and would be taken for a
    // fade-out below.
    frames(2);
    haste(1)->focus();
    ASSERT_TRUE(haste(1)->isFocused());
    hud->fadeReload(0);
    hud->fadeReload(1);
    EXPECT_EQ(tweenOn("reloads.reload1._alpha"), nullptr);
    // The slot's building becomes -1 when the fade has ended, not when it is asked for.
    ASSERT_TRUE(framesUntil([&] { return hud->reloadBuilding(1) == -1; }));
    EXPECT_FALSE(hudVisible("reloads.reload2"));
    EXPECT_EQ(hud->reloadBuilding(0), 7);
    EXPECT_TRUE(hudVisible("reloads.reload1"));
    // The freed slot goes to the next tower.
    hud->showReload(9);
    // Slot 0 is still held by tower 7, so the new tower takes slot 1.
    EXPECT_EQ(hud->reloadBuilding(1), 9);
}

// Screen positions run from -1 to 1 with y pointing up, while the board starts at its top left
// corner with y pointing down.
TEST_F(HudGroups, GaugesSitOverTheirTowersOnlyInTheTownView)
{
    ASSERT_TRUE(initResult);
    client.proxies.building().setScreenPosition(7, {0.5f, -0.5f, 0.0f, 1.0f});
    hud->showReload(7);
    hud->showReload(8); // no known position: the centre
    const double w = hud->boardWidth();
    const double h = hud->boardHeight();
    hud->setTownView(false);
    hud->placeReloads();
    // A gauge outside the town view is moved beyond the right edge rather than hidden.
    EXPECT_EQ(hudNumber("reloads.reload1._x"), w + GuiHud::kOffScreen) << "parked while at sea";
    hud->setTownView(true);
    hud->placeReloads();
    // The formula is (x + 1) * width / 2, cut to whole units: 0.5 lands at three quarters of the
    // width.
    EXPECT_EQ(hudNumber("reloads.reload1._x"), std::trunc(1.5 * w * 0.5));
    // Here it is (y - 1) * height * -0.5, which turns the axis round: -0.5 lands at three quarters
    // of the height, below the middle.
    EXPECT_EQ(hudNumber("reloads.reload1._y"), std::trunc(-1.5 * h * -0.5));
    EXPECT_EQ(hudNumber("reloads.reload2._x"), std::trunc(w * 0.5));
    EXPECT_EQ(hudNumber("reloads.reload2._y"), std::trunc(h * 0.5));
}

// A refusal has to be a plain false, because that is how frame learns that a tween is not the
// groups' own.
TEST_F(HudGroups, TheChainIgnoresTweenIdsItDoesNotKnow)
{
    ASSERT_TRUE(initResult);
    for (std::int32_t id : {0, 6, 16, 22, 25, 32}) {
        EXPECT_FALSE(hud->continueGroupTween(id, 0)) << id;
    }
}

// One hint is followed until it rests, then the strip is filled to its limit of five rows.
TEST_F(HudGroups, AHintSlidesInAndASixthWhileFiveShowDoesNothing)
{
    ASSERT_TRUE(initResult);
    std::vector<std::int32_t> ids;
    // All six are known to the proxy from the start, so the sixth is turned away by the full strip
    // and not for lack of data.
    for (std::int32_t town = 0; town < 6; ++town) {
        ids.push_back(newHint(town));
    }
    // Added alone, the row's own tweens run to their ends and settle it.
    hud->addHint(ids[0]);
    NGFxGUI::GuiList* list = hud->hintList();
    ASSERT_EQ(list->itemCount(), 1);
    const NGFxGUI::HintListItem* first = hud->hintItem(ids[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->textAnimation, GuiHud::kHintSlidingIn);
    EXPECT_EQ(first->iconAnimation, GuiHud::kIconFadingIn);
    EXPECT_EQ(hudNumber(rowText(0)), GuiHud::kHintOutX);
    frames(15);
    // The way in is 256 long and takes 30 frames, so after 15 of them the text has come 128.
    EXPECT_EQ(hudNumber(rowText(0)), GuiHud::kHintOutX + 128.0);
    frames(15);
    EXPECT_EQ(hudNumber(rowText(0)), GuiHud::kHintInX);
    EXPECT_EQ(hudNumber("dovar.group_elemente.list_item_0.button_set.icon_logbook._alpha"), 100.0);
    // Both states change in the chain at the end of their tweens, so this also shows that the
    // text's and the icon's ends were handed on.
    EXPECT_EQ(first->textAnimation, GuiHud::kHintSettled);
    EXPECT_EQ(first->iconAnimation, GuiHud::kIconSettled);

    for (std::size_t i = 1; i < 5; ++i) {
        hud->onHintSignal(0, ids[i]);
    }
    ASSERT_EQ(list->itemCount(), 5);
    const std::size_t tweens = hud->animations().size();
    hud->onHintSignal(0, ids[5]);
    EXPECT_EQ(list->itemCount(), 5);
    EXPECT_EQ(hud->hintItem(ids[5]), nullptr);
    // A refused hint must not start a tween either, since that would move a row it does not own.
    EXPECT_EQ(hud->animations().size(), tweens);
    EXPECT_TRUE(proxyHas(ids[5])) << "the hint waits in the proxy";
    // A hint the proxy does not know gets no row.
    hud->removeHint(ids[4]);
    hud->onHintSignal(0, 999);
    EXPECT_EQ(hud->hintItem(999), nullptr);
}

// Text and icon leave one after the other: the text slides out while the icon waits, then the icon
// fades, and at the end the row and the proxy's entry go together.
TEST_F(HudGroups, ASlidOutHintHoldsItsIconFadesItAndLeavesTheStripAndTheProxy)
{
    ASSERT_TRUE(initResult);
    const std::int32_t id = newHint(1);
    hud->onHintSignal(0, id);
    // Lets the hint settle first, so that sliding out starts from the resting place.
    frames(30);
    hud->onHintSignal(1, id);
    const NGFxGUI::HintListItem* hint = hud->hintItem(id);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->textAnimation, GuiHud::kHintSlidingOut);
    EXPECT_EQ(hint->iconAnimation, GuiHud::kIconHolding);
    frames(10);
    // The row is looked up again by id instead of trusting the earlier pointer across ten frames.
    hint = hud->hintItem(id);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->iconAnimation, GuiHud::kIconFadingOut);
    // The hold ends just at the tenth frame: the fade has begun but has not yet lowered the alpha.
    EXPECT_EQ(hudNumber("dovar.group_elemente.list_item_0.button_set.icon_logbook._alpha"), 100.0);
    ASSERT_TRUE(framesUntil([&] { return hud->hintList()->itemCount() == 0; }, 60));
    EXPECT_FALSE(proxyHas(id));
    EXPECT_TRUE(unknown.empty());
    hud->onHintSignal(1, id); // nothing left to slide
    EXPECT_EQ(hud->hintList()->itemCount(), 0);
}

// Rows are clips by position, so when b goes, c moves from cell 2 to cell 1 and has to carry its
// progress over to another clip. Each remaining row then goes on from where it was, with fewer
// frames in proportion to the way left.
TEST_F(HudGroups, RemovingAMiddleHintResumesTheOthersFromWhereTheyAreWithShorterTweens)
{
    ASSERT_TRUE(initResult);
    const std::int32_t a = newHint(0);
    const std::int32_t b = newHint(1);
    const std::int32_t c = newHint(2);
    hud->onHintSignal(0, a);
    // The hints start 10 and 6 frames apart, so at the time of removal all three are still on
    // their way and at different places.
    frames(10);
    hud->onHintSignal(0, b);
    frames(6);
    hud->onHintSignal(0, c);
    frames(4);
    // Taken before the removal, because afterwards the same cells may show other hints.
    const double ax = hudNumber(rowText(0));
    const double cx = hudNumber(rowText(2));
    const double cAlpha = hudNumber("dovar.group_elemente.list_item_2.button_set.icon_logbook._alpha");
    ASSERT_LT(ax, GuiHud::kHintInX);
    ASSERT_LT(cx, ax) << "c started last";

    hud->removeHint(b);
    EXPECT_FALSE(proxyHas(b));
    ASSERT_EQ(hud->hintList()->itemCount(), 2);
    EXPECT_EQ(hud->hintList()->visibleIndexOfId(c), 1) << "c moved up a row";
    struct Row {
        int cell;
        double x;
        // A value below 0 means that the icon is not checked for this row.
        double alpha;
    };
    for (const Row& row : {Row{0, ax, -1.0}, Row{1, cx, cAlpha}}) {
        const NGFxGUI::GuiAnimation* slide = tweenOn(rowText(row.cell));
        ASSERT_NE(slide, nullptr) << row.cell;
        EXPECT_DOUBLE_EQ(slide->from, row.x) << row.cell;
        EXPECT_EQ(slide->to, GuiHud::kHintInX);
        // The full way of 256 takes 30 frames, so a row with 64 left gets 64 / 256 * 30 = 7.5, cut
        // to 7.
        EXPECT_EQ(slide->frames, static_cast<std::int32_t>(std::trunc((GuiHud::kHintInX - row.x) / 256.0 * 30.0)))
            << row.cell;
        EXPECT_LT(slide->frames, 30) << row.cell;
        EXPECT_DOUBLE_EQ(hudNumber(rowText(row.cell)), row.x) << "the row shows where it was";
        if (row.alpha >= 0.0) {
            const NGFxGUI::GuiAnimation* icon =
                tweenOn("dovar.group_elemente.list_item_1.button_set.icon_logbook._alpha");
            ASSERT_NE(icon, nullptr);
            EXPECT_DOUBLE_EQ(icon->from, row.alpha);
            // The icon's time shrinks by the alpha still missing: from 40 it would take 60 / 100 *
            // 30 = 18 frames.
            EXPECT_EQ(icon->frames, static_cast<std::int32_t>(std::trunc((100.0 - row.alpha) / 100.0 * 30.0)));
        }
    }
    ASSERT_TRUE(framesUntil([&] { return hud->animations().empty(); }, 40));
    EXPECT_EQ(hudNumber(rowText(0)), GuiHud::kHintInX);
    EXPECT_EQ(hudNumber(rowText(1)), GuiHud::kHintInX);
    EXPECT_EQ(hud->hintList()->itemCount(), 2) << "the row c left ends no chain";
    EXPECT_TRUE(proxyHas(a));
    EXPECT_TRUE(proxyHas(c));
}

// Hands the HUD the three panel signals directly, in the order fresh, next and ended, without
// waiting for the proxy to post them.
TEST_F(HudGroups, TheVideoGroupSlidesDownPlaysSwitchesInPlaceAndSlidesBack)
{
    ASSERT_TRUE(initResult);
    EXPECT_FALSE(hudVisible("dovar.group_video"));
    EXPECT_EQ(hudNumber("dovar.group_video._y"), GuiHud::kVideoUpY);
    EXPECT_EQ(hudNumber("dovar.group_elemente._y"), GuiHud::kHintStripY);

    const std::int32_t first = queueVideo(1);
    const std::int32_t second = queueVideo(2);
    hud->onVideoSignal(Client::UiProxyVideo::kPanelFresh, first);
    EXPECT_TRUE(hudVisible("dovar.group_video"));
    EXPECT_EQ(hud->currentVideo(), first);
    EXPECT_FALSE(hudVisible("dovar.group_video.icon_video")) << "an event video without a caption";
    // Runs both slides out, the group's and the strip's, which makes room below it. The check for
    // no tween further down depends on this.
    frames(12);
    EXPECT_EQ(hudNumber("dovar.group_video._y"), 0.0);
    EXPECT_EQ(hudNumber("dovar.group_elemente._y"), GuiHud::kHintStripDownY);

    hud->onVideoSignal(Client::UiProxyVideo::kPanelNext, second);
    EXPECT_FALSE(videoQueued(first)) << "the running video ends in the proxy first";
    EXPECT_TRUE(videoQueued(second));
    EXPECT_EQ(hud->currentVideo(), second);
    EXPECT_EQ(tweenOn("dovar.group_video._y"), nullptr) << "the group stays down";
    EXPECT_EQ(tweenOn("dovar.group_elemente._y"), nullptr);

    hud->onVideoSignal(Client::UiProxyVideo::kPanelEnded, second);
    EXPECT_EQ(hud->currentVideo(), 0);
    // The caption is set to a blank, so no old text stays behind when the group opens again.
    EXPECT_EQ(text("_level0.hud.dovar.group_video.text_untertitel"), " ");
    // The group stays visible while it slides up and is hidden only at the end of the way.
    ASSERT_TRUE(framesUntil([&] { return !hudVisible("dovar.group_video"); }, 20));
    EXPECT_EQ(hudNumber("dovar.group_video._y"), GuiHud::kVideoUpY);
    EXPECT_EQ(hudNumber("dovar.group_elemente._y"), GuiHud::kHintStripY);
    EXPECT_FALSE(hudVisible("dovar.group_video.video"));
    EXPECT_TRUE(unknown.empty());

    // A video the proxy does not hold plays nothing.
    hud->playDovarVideo(9999);
    EXPECT_EQ(hud->currentVideo(), 0);
}

// Here the proxies' own signals drive the HUD, which shows that the codes they post fit what the
// HUD's handlers take.
TEST_F(HudGroups, TheProxiesHintAndVideoSignalsDriveTheStripAndTheGroup)
{
    ASSERT_TRUE(initResult);
    // Throws away what was posted up to here, so the exact comparisons below see only the signals
    // of this test.
    takeSignals();
    const std::int32_t hint = newHint(2);
    const std::uint32_t hintSignal = static_cast<std::uint32_t>(Client::GuiSignalId::Hint);
    EXPECT_EQ(passSignals(), (std::vector<ClientTest::Signal>{{hintSignal, 0, hint, 0}}));
    const NGFxGUI::HintListItem* row = hud->hintItem(hint);
    ASSERT_NE(row, nullptr);
    Core::WideString expected;
    std::int32_t kind = -1;
    // The row's text and kind are compared with the proxy's answer, so the test does not depend on
    // the wording.
    ASSERT_TRUE(client.proxies.messages().hintText(hint, expected, kind));
    EXPECT_EQ(row->text, std::u16string(expected.view()));
    EXPECT_EQ(row->kind, kind);

    // The first video opens the group; its end in the proxy brings the next into the open group
    // and the last one's end closes it.
    const std::uint32_t videoSignal = static_cast<std::uint32_t>(Client::GuiSignalId::VideoPanel);
    const std::int32_t first = queueVideo(1);
    const std::int32_t second = queueVideo(2);
    // Two videos are queued but one signal comes: the second waits silently behind the first.
    EXPECT_EQ(passSignals(), (std::vector<ClientTest::Signal>{{videoSignal, 0, first, 0}}));
    EXPECT_EQ(hud->currentVideo(), first);
    // Lets the opening slide end, or its tween would still be found when the check below expects
    // none.
    frames(12);
    client.proxies.video().onVideoEnded(first);
    EXPECT_EQ(passSignals(), (std::vector<ClientTest::Signal>{{videoSignal, 2, second, 0}}));
    EXPECT_EQ(hud->currentVideo(), second);
    EXPECT_TRUE(videoQueued(second)) << "ending the one already ended touches no other";
    EXPECT_EQ(tweenOn("dovar.group_video._y"), nullptr);
    client.proxies.video().onVideoEnded(second);
    // With nothing left in the queue the signal carries the serial of the video that has just
    // ended, not that of a next one.
    EXPECT_EQ(passSignals(), (std::vector<ClientTest::Signal>{{videoSignal, 1, second, 0}}));
    EXPECT_EQ(hud->currentVideo(), 0);
    ASSERT_TRUE(framesUntil([&] { return !hudVisible("dovar.group_video"); }, 20));
}

} // namespace
