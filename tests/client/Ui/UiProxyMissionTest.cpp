// The mission proxy over a client with a real state manager, send queue, id translation and
// mission text registry: the dialog queue that shows one mission dialog at a time, the offer
// that is withdrawn when another is selected, the cancel paths, the player's mission list and
// the treasure-map section.
#include "client/Action/Send/ActionMission.h"
#include "client/Interim/MissionText.h"
#include "client/Interim/MissionTextRegistry.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/UiDialogList.h"
#include "client/Ui/UiProxyMission.h"
#include "core/MT19937.h"
#include "core/WideString.h"
#include "l10n/L10n.h"
#include "services/gui/Dialogs/DialogHost.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/MissionData.h"
#include "shared/Map/NavMap.h"
#include "support/ProxyFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Client::StateMgr;
using Client::UiProxyMission;

// Mission words that say which mission they were asked for, with as many dialog options as set.
class NamingText final : public Client::MissionText {
public:
    // Writes the mission's state as one digit, so state 1 gives "title 1", which the cancel test
    // looks for. The sum yields a digit for states 0 to 9.
    void title(const Database::Mission* mission, Core::WideString& out) override
    {
        out = Core::WideString(u"title " + std::u16string(1, static_cast<char16_t>(u'0' + mission->state())));
    }
    // Returns 1 where detailText() returns 2, so a caller that passes the number on shows which of
    // the two it asked.
    std::uint32_t runningText(const Database::Mission*, Core::WideString& out) override
    {
        out = Core::WideString(u"running");
        return 1;
    }
    // The 2 comes back as the result of missionOfferText() and the word "offer" as its text, which
    // is how the offer test knows that this method was asked.
    std::uint32_t detailText(Client::ClientData*, const Database::Mission*, Core::WideString& out) override
    {
        out = Core::WideString(u"offer");
        return 2;
    }
    // Gives the same words for every mission, so a test that finds them knows that the queue had a
    // mission to ask about, but not which one.
    void fillDialog(const Database::Mission*, Core::WideString& title, Core::WideString& text) override
    {
        title = Core::WideString(u"dialog");
        text = Core::WideString(u"dialog text");
    }
    // The rows stay default-made because the tests look at their number alone: with two of them
    // missionDialogHasOptions() reports options.
    void fillChoiceList(const Database::Mission*, std::vector<Client::MissionChoiceRow>& rows) override
    {
        rows.resize(options);
    }
    // Appends to out without clearing it, so a caller that reuses a vector would collect the
    // entries of earlier calls too.
    void fillDialogEntries(const Database::Mission*, std::vector<Core::WideString>& out) override
    {
        for (const std::u16string& entry : entries) {
            out.emplace_back(entry);
        }
    }
    std::size_t options = 0;
    std::vector<std::u16string> entries;
};

// A sent mission action reduced to plain values, with the mission as its translated id, so that a
// test can write down the expected actions as a list.
struct Sent {
    std::uint32_t mission;
    std::int32_t action;
    std::int32_t value;
    // Compares the three fields in turn; the vector comparisons in the tests rest on it.
    bool operator==(const Sent&) const = default;
};

// Sets up a world, a local player in slot 2 and four mission kinds. Tests create missions with
// make(), call the proxy, then read the results back through sent(), dialogKinds() and
// queuedKinds().
class MissionTest : public ClientTest::ProxyFixture {
protected:
    MissionTest()
    {
        // The four kinds differ in category, which the list test filters by, and share one text
        // name. They therefore share one NamingText object, and a change to its options or entries
        // shows in the words of every kind.
        for (const auto& [name, category] :
             std::vector<std::pair<const char*, std::uint32_t>>{{"KM00", 0}, {"RM01", 1}, {"TM00", 5}, {"CM01", 4}}) {
            Shared::MissionData kind;
            kind.name = name;
            kind.category = category;
            kind.text = "NamingText";
            rules->missions.push_back(kind);
        }
        // Runs after the last push_back, because an index built earlier would not know the kinds
        // added since, and make() refers to a kind by the hash of its name.
        rules->rebuildMissionIndex();
        // The registry gets a second reference to the fixture's own object, so a test can still
        // change the words through text after this.
        texts.add("NamingText", Core::RefPtr<Client::MissionText>(text.get()));
        client.missionTexts = &texts;
        showWorld(world.get());
        player->kind = Database::Trader::kHumanPlayer;
        // Slot 2 is the number that sent() expects in the flag of the actions.
        makeLocal(player.get(), 2);
        // Has to match the 7 in make(), or missions made for one town would not count as being
        // here.
        town->index = 7;
    }
    void TearDown() override
    {
        // Missions give up their references while the world and the traders still exist. Both
        // lists need the pass, since make() can put a mission in either.
        for (const auto& mission : world->missionBlock().missions) {
            mission->releaseReferences();
        }
        for (const auto& mission : world->missionBlock().finishedMissions) {
            mission->releaseReferences();
        }
        ProxyFixture::TearDown();
        // Comes last, after the base class has taken its part down, and drops the ids that make()
        // handed out.
        client.translation.clear();
    }

    UiProxyMission& missions() { return client.proxies.mission(); }

    // A mission of the kind for the trader in the given state, valid in town 7 or everywhere,
    // mapped under the next id.
    Database::Mission* make(const char* kind, std::uint32_t state, Database::Trader* owner = nullptr,
                            bool finished = false, bool everyTown = false)
    {
        // The local reference ends with this method. The world's list keeps the mission alive,
        // which is why a raw pointer can be returned.
        auto mission = Core::makeRef<Database::Mission>();
        Database::MissionObjects objects;
        objects.townCondition = everyTown ? Database::TownCondition::make(Database::TownCondition::kEveryTown, 0)
                                          : Database::TownCondition::make(Database::TownCondition::kTownIndex, 7);
        // Without an owner the mission belongs to the local player. The kind is stored as a hash,
        // so a name such as "XX99" that no record carries can be given too.
        mission->assign(Shared::MissionData::hashName(kind), owner != nullptr ? owner : player.get(), nullptr, state,
                        objects);
        (finished ? world->missionBlock().finishedMissions : world->missionBlock().missions).push_back(mission);
        // Ids follow the order of the make() calls: the first mission of a test is 100, the second
        // 101. The tests write these numbers out in what they expect, so a new make() call before
        // the others shifts them.
        client.translation.add(nextId++, *mission);
        return mission.get();
    }
    // The proxy's calls take signed ids, with -1 standing for no selection, while the translation
    // counts unsigned; hence the cast.
    std::int32_t idOf(const Database::Mission* mission) const
    {
        return static_cast<std::int32_t>(client.translation.idOf(*mission));
    }
    // Reads the queued mission actions and then empties the queue, so a call reports what was sent
    // since the previous one. An empty result means that the steps in between sent no mission
    // action.
    std::vector<Sent> sent()
    {
        std::vector<Sent> actions;
        for (const Client::ActionMissionUserAction* action : queued<Client::ActionMissionUserAction>()) {
            EXPECT_EQ(action->payload().flag, 2) << "the local player's slot";
            actions.push_back({client.translation.idOf(*action->payload().mission), action->payload().action,
                               action->payload().value});
        }
        // Follows the loop because the action pointers read there belong to the queue.
        sendQueue.clear();
        return actions;
    }
    // Lists the dialogs that are open, unlike queuedKinds(), which lists the missions still
    // waiting for an answer.
    std::vector<std::int32_t> dialogKinds()
    {
        std::vector<std::int32_t> kinds;
        for (const auto& entry : client.proxies.dialogList().entries()) {
            kinds.push_back(entry->kind);
        }
        return kinds;
    }
    // Reads the proxy's own queue. A mission stays in it while its dialog is shown and leaves when
    // it is answered, so two queued missions with one open dialog give two kinds here.
    std::vector<std::uint32_t> queuedKinds()
    {
        std::vector<std::uint32_t> kinds;
        for (const auto& entry : missions().queuedDialogs()) {
            kinds.push_back(entry.kind);
        }
        return kinds;
    }

    Core::RefPtr<Database::World> world = Core::makeRef<Database::World>();
    Core::RefPtr<Database::Trader> player = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Trader> rival = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Town> town = Core::makeRef<Database::Town>();
    Core::RefPtr<NamingText> text = Core::makeRef<NamingText>();
    Client::MissionTextRegistry texts;
    // Starts at 100 and grows by one for each mission, so the 999 used in the tests is an id
    // without a mission.
    std::uint32_t nextId = 100;
};

TEST_F(MissionTest, DialogsArrivingTogetherShowOneAtATimeEachAnswerShowsTheNext)
{
    goTo(StateMgr::kTown);
    Database::Mission* first = make("KM00", 1);
    Database::Mission* second = make("RM01", 1);
    missions().queueMissionDialog(first, UiProxyMission::kDialogMission);
    missions().queueMissionDialog(second, UiProxyMission::kDialogMission);
    // This kind gets no place in the queue even though the mission is valid, and a valid kind
    // without a mission is dropped in the same way.
    missions().queueMissionDialog(second, 4);
    missions().queueMissionDialog(nullptr, 0);
    EXPECT_EQ(queuedKinds(), (std::vector<std::uint32_t>{0, 0})) << "kind 4 and no mission are ignored";
    EXPECT_EQ(dialogKinds(), (std::vector<std::int32_t>{UiProxyMission::kMissionDialog})) << "only the first shows";

    Core::WideString title;
    Core::WideString words;
    // The words are fetched when asked for, so the change reaches a mission that is already
    // queued.
    text->options = 2;
    EXPECT_EQ(missions().missionDialogHasOptions(title, words), std::make_pair(true, true));
    EXPECT_EQ(std::u16string(title.view()), u"dialog");

    // Answers the front of the queue and opens the dialog of the next mission. The second argument
    // travels unchanged into the action's value: -1 here, 3 in the next answer.
    missions().sendMissionAnswer(true, -1);
    EXPECT_EQ(sent(), (std::vector<Sent>{{100, UiProxyMission::kActionYes, -1}}));
    // The answer went straight to the proxy, not through the dialog list, so the first dialog is
    // still listed beside the second one.
    EXPECT_EQ(dialogKinds(), (std::vector<std::int32_t>{46, 46})) << "the second shows after the answer";
    missions().sendMissionAnswer(false, 3);
    EXPECT_EQ(sent(), (std::vector<Sent>{{101, UiProxyMission::kActionNo, 3}}));
    EXPECT_TRUE(missions().queuedDialogs().empty());

    missions().sendMissionAnswer(true, -1);
    EXPECT_TRUE(sent().empty()) << "an empty queue answers nothing";
    // The queue is empty as well by now, so there is neither a mission to show nor an option to
    // choose.
    text->options = 0;
    EXPECT_EQ(missions().missionDialogHasOptions(title, words), std::make_pair(false, false));
}

TEST_F(MissionTest, TheMissionDialogShowsTheFirstQueuedMissionsWordsAndOneOrTwoButtons)
{
    goTo(StateMgr::kTown);
    Client::UiDialogList& dialogs = client.proxies.dialogList();
    NGFxGUI::DialogFacts facts = dialogs.dialogFacts("MissionDialog");
    EXPECT_TRUE(facts.missionTitle.empty()) << "nothing queued";
    // Even without a mission the dialog gets one button, so it can be closed.
    EXPECT_EQ(facts.missionButtons, 1u);

    missions().queueMissionDialog(make("KM00", 1), UiProxyMission::kDialogMission);
    // Looked up through the text id rather than written out, so the comparison holds whatever text
    // is loaded.
    const std::u16string ok(Core::fromTextId("ID_GUI_OK").view());
    // The button count is the number of entries kept between 1 and 2. No entry falls back to the
    // OK text on the first button, and of "Aye", "Nay", "Later" the third is left out.
    const struct {
        std::vector<std::u16string> entries;
        std::u16string first;
        std::u16string second;
        std::uint32_t buttons;
    } cases[] = {
        {{}, ok, u"", 1},
        {{u"Aye"}, u"Aye", u"", 1},
        {{u"Aye", u"Nay"}, u"Aye", u"Nay", 2},
        {{u"Aye", u"Nay", u"Later"}, u"Aye", u"Nay", 2},
    };
    for (const auto& c : cases) {
        // One queued mission serves all four cases, because dialogFacts() asks the mission text
        // afresh at each call.
        text->entries = c.entries;
        facts = dialogs.dialogFacts("MissionDialog");
        EXPECT_EQ(facts.missionTitle, u"dialog");
        EXPECT_EQ(facts.missionText, u"dialog text");
        EXPECT_EQ(facts.missionButton1, c.first) << c.entries.size();
        EXPECT_EQ(facts.missionButton2, c.second) << c.entries.size();
        EXPECT_EQ(facts.missionButtons, c.buttons) << c.entries.size();
    }
}

TEST_F(MissionTest, NoAtTheScenarioEndDropsTheRestAndLeavesTheGame)
{
    goTo(StateMgr::kTown);
    Database::Mission* end = make("CM01", 1);
    // Set first so that the false at the end of the test is a change made by the answer and not
    // the starting value.
    missions().setGameShown(true);
    // The scenario end goes in first and is therefore the one being answered; the two kinds behind
    // it are what the answer has to drop.
    for (const std::uint32_t kind : {UiProxyMission::kDialogScenarioEnd, UiProxyMission::kDialogMission,
                                     UiProxyMission::kDialogTownList}) {
        missions().queueMissionDialog(end, kind);
    }
    EXPECT_TRUE(dialogKinds().empty()) << "the scenario end is a window, not a dialog";
    missions().sendMissionAnswer(false, -1);
    // One action for three queued entries: the dropped ones are not answered with No, they send
    // nothing.
    EXPECT_EQ(sent(), (std::vector<Sent>{{100, UiProxyMission::kActionNo, -1}}));
    EXPECT_TRUE(missions().queuedDialogs().empty()) << "the other two are dropped";
    EXPECT_TRUE(dialogKinds().empty()) << "and none of them shows";
    EXPECT_FALSE(missions().gameShown()) << "the game is left";
}

TEST_F(MissionTest, SelectingAnotherOfferWithdrawsThePreviousOneFirst)
{
    Database::Mission* a = make("KM00", 0);
    Database::Mission* b = make("KM00", 0);
    Core::WideString words;
    // The last argument true selects the offer besides fetching its words. The 2 is what
    // detailText() returned.
    EXPECT_EQ(missions().missionOfferText(idOf(a), words, true), 2u);
    EXPECT_EQ(std::u16string(words.view()), u"offer");
    EXPECT_EQ(missions().missionOfferText(idOf(a), words, true), 2u);
    EXPECT_TRUE(sent().empty()) << "selecting A twice withdraws nothing";
    // Asked with false, the proxy returns the same words and leaves the selection as it was.
    EXPECT_EQ(missions().missionOfferText(idOf(a), words, false), 2u);
    EXPECT_EQ(missions().selectedOffer(), idOf(a));

    // The new selection sends the withdrawal of the old one: the action carries 100, the id of A,
    // while selectedOffer() already names B.
    missions().missionOfferText(idOf(b), words, true);
    EXPECT_EQ(sent(), (std::vector<Sent>{{100, UiProxyMission::kActionWithdraw, -1}}));
    EXPECT_EQ(missions().selectedOffer(), idOf(b));

    // Withdrawing also clears the selection to -1, so a second call finds no offer and sends
    // nothing.
    missions().withdrawOffer();
    EXPECT_EQ(sent(), (std::vector<Sent>{{101, UiProxyMission::kActionWithdraw, -1}}));
    EXPECT_EQ(missions().selectedOffer(), -1);
    missions().withdrawOffer();
    EXPECT_TRUE(sent().empty()) << "no offer selected";
    // An unknown id gives kNoMission instead of a text number and takes no place as the selected
    // offer.
    EXPECT_EQ(missions().missionOfferText(999, words, true), UiProxyMission::kNoMission);
    EXPECT_EQ(missions().selectedOffer(), -1) << "an id without a mission is not selected";
}

TEST_F(MissionTest, CancellingADoneMissionSendsAtOnceARunningOneAsksFirst)
{
    goTo(StateMgr::kTown);
    // The state decides the path: a succeeded mission is removed without a question, one in state
    // 1 opens the cancel dialog and waits.
    Database::Mission* done = make("KM00", Database::Mission::kStateSucceeded);
    Database::Mission* running = make("RM01", 1);
    missions().cancelMission(idOf(done));
    EXPECT_EQ(sent(), (std::vector<Sent>{{100, UiProxyMission::kActionRemove, -1}}));
    EXPECT_TRUE(dialogKinds().empty());

    // The proxy holds the mission from here until the answer, because answerCancelDialog() gets
    // just a yes or no and no id.
    missions().cancelMission(idOf(running));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(dialogKinds(), (std::vector<std::int32_t>{UiProxyMission::kCancelDialog}));
    Core::WideString words;
    EXPECT_TRUE(missions().cancelDialogText(words)) << "a running mission is aborted";
    // The 1 is the state digit from NamingText, so the words were asked for the held mission.
    EXPECT_EQ(std::u16string(words.view()), u"title 1");
    missions().answerCancelDialog(true);
    EXPECT_EQ(sent(), (std::vector<Sent>{{101, UiProxyMission::kActionCancel, -1}}));
    EXPECT_EQ(missions().heldMission(), nullptr);
    // With the mission let go there is nothing to name: the call returns false and empties words,
    // which still held "title 1".
    EXPECT_FALSE(missions().cancelDialogText(words));
    EXPECT_TRUE(words.view().empty());

    missions().cancelMission(idOf(running));
    missions().answerCancelDialog(false);
    // The No before this has released the mission, so a late Yes has nothing to cancel.
    missions().answerCancelDialog(true);
    EXPECT_TRUE(sent().empty()) << "no sends nothing and lets the mission go";
}

TEST_F(MissionTest, AcceptAndTheThirdCommandNeedAKnownMission)
{
    Database::Mission* offered = make("KM00", 0);
    Database::Mission* running = make("KM00", 1);
    // State 1 is past the offer, so accepting is refused although the mission is known.
    missions().acceptMission(idOf(running));
    missions().acceptMission(999);
    EXPECT_TRUE(sent().empty()) << "only an offered mission is accepted";
    missions().acceptMission(idOf(offered));
    // Takes the running mission that acceptMission() has just refused, so this command does not
    // ask for the offered state.
    missions().sendMissionAction3(idOf(running));
    missions().sendMissionAction3(999);
    EXPECT_EQ(sent(), (std::vector<Sent>{{100, UiProxyMission::kActionAccept, -1},
                                         {101, UiProxyMission::kActionThree, -1}}));
}

TEST_F(MissionTest, TheListTakesThePlayersMissionsByCategoryStateAndTown)
{
    Client::MissionRow row;
    std::vector<Client::MissionRow> rows;
    Database::Mission* here = make("KM00", 1);
    Database::Mission* offered = make("KM00", 0);
    Database::Mission* otherKind = make("RM01", 1);
    // Gets id 103 and place 3 in the open list, and serves as the mission that no list of the
    // player may contain.
    make("KM00", 1, rival.get());
    // Goes into the world's second list, so the proxy has to look through both to find the
    // player's missions.
    Database::Mission* finished = make("KM00", 5, nullptr, true);
    // No record has this name, so the proxy cannot look up a category for it.
    Database::Mission* unknown = make("XX99", 1);
    observation().observeTown(town.get());

    struct Case {
        const char* name;
        std::int32_t category;
        std::int32_t mask;
        std::vector<Database::Mission*> listed;
    };
    // Bit n of the mask takes state n: 1 << 1 takes state 1, and bits 0 and 5 together take
    // offered missions and those in state 5. Category 6 takes every kind. Open missions come
    // newest first, then finished ones, so the third case gives the ids 105, 102, 101, 100, 104.
    const Case cases[] = {
        {"running tavern missions here", 0, 1 << 1, {here}},
        {"offered and done", 0, (1 << 0) | (1 << 5), {offered, finished}},
        {"every category, every state, newest first", 6, -1, {unknown, otherKind, offered, here, finished}},
        {"town hall", 1, 0x7FFFFFFF, {otherKind}},
    };
    for (const Case& c : cases) {
        // The same vector serves all cases, so the call has to replace its contents; a leftover
        // row would spoil the next comparison.
        ASSERT_TRUE(missions().missionList(c.category, c.mask, rows)) << c.name;
        std::vector<std::int32_t> ids;
        for (const auto& listed : rows) {
            ids.push_back(listed.id);
        }
        std::vector<std::int32_t> expected;
        for (const Database::Mission* mission : c.listed) {
            expected.push_back(idOf(mission));
        }
        EXPECT_EQ(ids, expected) << c.name;
    }
    ASSERT_TRUE(missions().missionRow(idOf(unknown), row));
    // The 6 that selects every category in missionList() is what the row reports here.
    EXPECT_EQ(row, (Client::MissionRow{idOf(unknown), 6, 1})) << "a kind without a record has no category";

    observation().observeTown(nullptr);
    // This mask has bits 0 to 30 set, which covers the states used here but not bit 31, so the
    // rule that a mission must be valid in the present town still holds.
    ASSERT_TRUE(missions().missionList(6, 0x7FFFFFFF, rows));
    EXPECT_TRUE(rows.empty()) << "without a town only bit 31 takes missions";
    ASSERT_TRUE(missions().missionList(6, -1, rows));
    // Six missions were made, and the rival's is left out.
    EXPECT_EQ(rows.size(), 5u) << "a mask of -1 lists every mission of the player in any town";
    EXPECT_FALSE(missions().isMissionHere(idOf(here)));

    EXPECT_FALSE(missions().missionRow(idOf(world->missionBlock().missions[3].get()), row)) << "the rival's";
    // The row still held the unknown mission's values, so a refused call clears its output instead
    // of leaving the old row.
    EXPECT_EQ(row.id, 0);
    // Without a local player there is no one to list for: the call fails and also empties the
    // vector, which held five rows.
    observation().setLocalPlayer(nullptr);
    EXPECT_FALSE(missions().missionList(6, -1, rows));
    EXPECT_TRUE(rows.empty());
}

TEST_F(MissionTest, TheTreasureMapShowsTheSameSectionAroundItsTargetEveryTime)
{
    Core::RefPtr<Shared::NavMap> map = Core::makeRef<Shared::NavMap>();
    // The map is twice as wide as high. The section is given in fractions of the map, so the two
    // directions need different factors.
    map->waterGrid.width = 1024;
    map->waterGrid.height = 512;
    simulation.setNavMap(map.get());
    Database::Mission* hunt = make("TM00", 1);
    // The first number packs the target's place: y = 300 in the upper 16 bits, x = 512 in the
    // lower 16. On the 1024 by 512 grid this is 0.5 across and 300/512 down. The second number
    // comes back as the section's flags.
    hunt->objects().listD = {(300u << 16) | 512u, 0x13};
    Client::TreasureMapSection section;
    ASSERT_TRUE(missions().treasureMapSection(idOf(hunt), section));

    // Repeats the proxy's calculation with a generator seeded by the mission's id. The same id
    // gives the same numbers, so the map does not jump between two looks at it.
    Core::MT19937 random(static_cast<std::uint32_t>(idOf(hunt)));
    // The first number moves the section sideways, the second up or down, so the two draws must
    // not change places. Dividing by 2 to the power of 32 brings each into the range from 0 up to,
    // but not including, 1.
    const double u1 = random.nextUInt32() / 4294967296.0;
    const double u2 = random.nextUInt32() / 4294967296.0;
    // Twice the width as a fraction, since the map is half as high as it is wide. In cells both
    // sides are equal: 0.146484375 * 1024 = 150 and 0.29296875 * 512 = 150.
    const float height = 0.146484375f * 2.0f;
    // Distance from the section's left edge to the target: half the width, 75 cells, moved by up
    // to 5 cells either way, as 0.0048828125 * 1024 = 5.
    const float dx = static_cast<float>(0.0732421875 + (2 * u1 - 1) * 0.0048828125);
    // The same downwards: half the height is 75 cells and a thirtieth of it is 5 cells.
    const float dy = static_cast<float>(height / 2.0 + (2 * u2 - 1) * height / 30.0);
    EXPECT_FLOAT_EQ(section.width, 0.146484375f);
    EXPECT_FLOAT_EQ(section.height, height);
    EXPECT_FLOAT_EQ(section.left, 0.5f - dx);
    EXPECT_FLOAT_EQ(section.top, 300.0f / 512.0f - dy);
    EXPECT_FLOAT_EQ(section.targetX, dx / section.width);
    EXPECT_FLOAT_EQ(section.targetY, dy / section.height);
    EXPECT_EQ(section.flags, 0x13u);
    EXPECT_TRUE(section.flagBit);
    // A shift of 5 cells in a section of 150 is 1/30 of its width; the small addition leaves room
    // for float rounding.
    EXPECT_NEAR(section.targetX, 0.5f, 1.0f / 30.0f + 1e-6f) << "the target lies near the middle";

    // A fresh structure, so equal values come from a second calculation and not from what the
    // first call left behind.
    Client::TreasureMapSection again;
    ASSERT_TRUE(missions().treasureMapSection(idOf(hunt), again));
    EXPECT_FLOAT_EQ(again.left, section.left);
    EXPECT_FLOAT_EQ(again.top, section.top);

    hunt->setState(4);
    EXPECT_FALSE(missions().treasureMapSection(idOf(hunt), section)) << "a finished hunt shows no map";
    // The refused call also clears the section that the earlier call had filled.
    EXPECT_EQ(section.width, 0.0f);
    EXPECT_FALSE(missions().treasureMapSection(idOf(make("KM00", 1)), section)) << "not a treasure hunt";
}

TEST_F(MissionTest, TheCampaignTextNeedsMoreThanOnePlayerInTheList)
{
    // The shown game, the stage and a running CM01 are put in place first, so the refusal below
    // does not come from one of these being absent.
    missions().setGameShown(true);
    world->setCampaignStage(2);
    make("CM01", 1);
    Core::WideString words;
    // A single-player campaign has one entry or none in the player list: no campaign text.
    EXPECT_FALSE(missions().campaignMissionText(words));
    EXPECT_TRUE(words.view().empty());
}

TEST_F(MissionTest, LeavingTheGameDropsTheQueuedDialogsAndTheCampaignFlag)
{
    goTo(StateMgr::kTown);
    Database::Mission* first = make("KM00", 1);
    Database::Mission* second = make("RM01", 1);
    missions().setGameShown(true);
    missions().queueMissionDialog(first, UiProxyMission::kDialogMission);
    missions().queueMissionDialog(second, UiProxyMission::kDialogMission);
    // Town and sea map both belong to a running game, so the queue has to survive this change and
    // be dropped at the next one.
    goTo(StateMgr::kSeaMap);
    EXPECT_EQ(queuedKinds().size(), 2u) << "moving between in-game states keeps them";
    goTo(StateMgr::kLeaveGame);
    EXPECT_TRUE(missions().queuedDialogs().empty());
    EXPECT_EQ(missions().heldMission(), nullptr);
    EXPECT_FALSE(missions().gameShown());
    // An answer that still found an entry would send an action for a mission of the game that was
    // left.
    missions().sendMissionAnswer(true, -1);
    EXPECT_TRUE(sent().empty()) << "nothing is left to answer for the next game";
}

} // namespace
