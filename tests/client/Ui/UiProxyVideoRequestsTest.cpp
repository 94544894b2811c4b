// The video queue's requests over a client with a world, a local player and a state manager
// whose queued state decides which windows may open: the per-town cool-downs and flags of the
// rivals' town messages, the tips' spacing, the rivals' warnings, the mission dialogs with their
// mission texts, tutorials and waiting for the player's screens, and refused windows. Then the
// state manager's boot step with the boot video, and the campaign's intro.
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/ActionPlayer.h"
#include "client/Action/Send/ActionTown.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientConfig.h"
#include "client/ClientDataDouble.h"
#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Interim/MissionText.h"
#include "client/Interim/MissionTextRegistry.h"
#include "client/Simulation/Simulation.h"
#include "client/Sound/Sound.h"
#include "client/Sound/SoundDataMgr.h"
#include "client/State/StateMgr.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "core/Messaging/MessageQueue.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/MissionData.h"
#include "shared/Sync/RtEventList.h"
#include "shared/Sync/Translation.h"
#include "support/ProxyFixture.h"
#include "support/RuleValuesDouble.h"
#include "support/Singletons.h"

#include "client/QueuedRequests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Client::StateMgr;
using Client::UiProxyVideo;

// One day in world time steps. The cool-down cases add multiples of it to the world time, so they
// follow the calendar's own step count.
constexpr std::uint32_t kDay = Database::GameDate::kStepsPerDay;
// The mission is registered in the translation under this id and queueDialog passes the same
// number, so the queued dialog can be traced back to the mission.
constexpr std::uint32_t kMissionId = 4711;

// The two values of one VideoPanel signal. In the expectations below, 0 goes with a panel opening
// for an entry, 1 with the panel ending, and 2 with an entry that takes over a panel already open.
struct Panel {
    std::int32_t value;
    std::int32_t serial;
    // Lets a test compare whole vectors, so a missing, extra or reordered signal fails the
    // expectation.
    bool operator==(const Panel&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Panel.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Panel& panel, std::ostream* out) { *out << "73 (" << panel.value << ", " << panel.serial << ")"; }

// A mission text of the test's own: the dialog entries and the choice rows it is given.
class ScriptedText : public Client::MissionText {
public:
    // Both overrides assign and do not append, so a caller that passes a filled list gets just the
    // current script.
    void fillDialogEntries(const Database::Mission*, std::vector<Core::WideString>& out) override { out = entries; }
    void fillChoiceList(const Database::Mission*, std::vector<Client::MissionChoiceRow>& out) override { out = rows; }

    // Public so that a test can rewrite the script between two questions to the dialog.
    std::vector<Core::WideString> entries;
    std::vector<Client::MissionChoiceRow> rows;
};

// Hands out real members for the services the video queue works with, including a simulation and a
// translation for the requests that need a world and a mission.
class WorldVideoClient : public ClientTest::ClientDataDouble {
public:
    // The getters return pointers into the client itself. Ownership stays here, so nothing may use
    // them after the client is gone.
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }
    Client::SendActionQueue* getSendQueue() override { return &requests; }
    Client::RtEventList* getRtEvents() override { return &events; }
    Client::Sound* getSound() override { return &sound; }
    Client::Simulation* getSimulation() override { return &simulation; }
    Shared::Translation* getTranslation() override { return &translation; }

    Client::SendActionQueue requests;
    Client::StateMgr state;
    Client::UiProxySet proxies;
    // Takes the client while it is still under construction: the members declared above exist by
    // now, those below do not.
    Client::RtEventList events{*this};
    Client::Sound sound; // never started: speech is a dummy event
    Client::Simulation simulation;
    Shared::Translation translation;
};

class VideoRequestsTest : public ::testing::Test {
protected:
    // Builds the whole setting first and connects the proxies at the end, so that each test starts
    // with a town state queued, a human player observed and one mission registered.
    VideoRequestsTest()
    {
        // The client is given pointers to the fixture's own members. They have to outlive it,
        // which the order of the members below sees to.
        client.messageQueue = queue.get();
        client.guiSignals = &signals;
        client.clientConfig = &config;
        client.userOptions = &options;
        client.missionTexts = &registry;
        // The signals go to a queue of the test's own, apart from the client's message queue, so
        // they can be popped and compared without dispatching anything.
        signals.subscribe(*guiQueue);
        config.data.advisorVideo = "Advisor";
        // The list has to reach index 7, because the dialog's tutorial button is tested with
        // tutorial 7.
        config.data.tutorialVideos = {"Tutorial00", "", "", "", "", "", "", "Tutorial07"};
        config.data.specialEventVideos.assign(55, "Special");
        // The region and the variant are part of each name, so a test can read from the name which
        // rival was chosen: region 2 with variant 1 gives "Rival2_1".
        for (std::size_t region = 0; region < Client::ClientConfigData::kRivals; ++region) {
            config.data.rivalVideos[region][0] = "Rival" + std::to_string(region) + "_0";
            config.data.rivalVideos[region][1] = "Rival" + std::to_string(region) + "_1";
        }
        auto sounds = Core::makeRef<Client::SoundDataMgr>();
        // Each of the 32 tips gets a speech. A test that wants one refused for lack of speech
        // clears that entry itself.
        sounds->tipSpeech.assign(32, "vl/speech/advisor/tip");
        // One flat list holds the keys of all rivals, so its length is the number of rivals times
        // the keys per rival.
        sounds->rivalSpeech.assign(Client::ClientConfigData::kRivals * Client::SoundDataMgr::kRivalKeyCount,
                                   "vl/speech/rival");
        client.sound.setSoundData(sounds);

        // The rules know towns 0 to 3. The test town has index 2, and 4 is the first index out of
        // range.
        rules->towns.resize(4);
        // The mission kind names its text by a key. The scripted text is registered under the same
        // key below, and the two strings must match for the dialog to find it.
        Shared::MissionData kind;
        kind.name = "CM00";
        kind.text = "MissionText_CM00";
        rules->missions = {kind};
        // Has to follow the assignment, so that the index covers the new list and not the one
        // before it.
        rules->rebuildMissionIndex();
        // The registry refers to the same object as the fixture's member, so a script changed
        // through the member shows up in the next dialog question.
        registry.add("MissionText_CM00", Core::RefPtr<Client::MissionText>(text.get()));

        // The index selects the town's flags and last play times, the region selects the rival.
        // Both are 2 here.
        town->index = 2;
        town->region = 2;
        // Keeps the town count of the rule values equal to the four towns of the rules.
        ruleValues.towns = 4;
        player->kind = Database::Trader::kHumanPlayer;
        player->playerData = Core::makeRef<Database::PlayerData>();
        client.state.observation().setLocalPlayer(player.get());
        // Day 100 leaves room to subtract the tips' spacing from the current time without running
        // below zero.
        world->setWorldTime(100 * kDay);
        client.simulation.init(&client, *rules);
        client.simulation.setWorld(world.get());
        // The kind is given by the hash of its name, so this string has to be the name entered in
        // the rules above.
        mission->assign(Shared::DataMgr::missionNameHash("CM00"), player.get(), town.get(), 1, {});
        client.translation.add(kMissionId, *mission);
        // Window requests are checked against the last queued state: in the game.
        client.state.pushState(StateMgr::kTown);
        // Connected last, when the client already has its queue, signals, settings, player and
        // world to hand out.
        client.proxies.connect(&client);
    }
    // Takes the setting apart from the users to the used: the proxies first, then the mission, the
    // simulation and the observation.
    ~VideoRequestsTest() override
    {
        client.proxies.reset();
        // A test may have taken the mission out already, as the one on the dialog's texts does.
        // The check for id 0 keeps it from being removed twice.
        if (mission->id() != 0) {
            client.translation.remove(*mission);
        }
        client.simulation.reset();
        // The observation still refers to the fixture's player and perhaps its town, so it is
        // emptied before those members are destroyed.
        client.state.observation().clear();
        client.state.observation().destroy();
    }

    UiProxyVideo& video() { return client.proxies.video(); }
    Database::PlayerData& playerData() { return *player->playerData; }

    // Drains the GUI queue and keeps the video panel's signals, in order. Other signals are
    // dropped, and a call whose result is ignored serves to forget what happened so far.
    std::vector<Panel> takePanels()
    {
        std::vector<Panel> panels;
        while (auto message = guiQueue->pop()) {
            // The cast is unchecked. It relies on the signal dispatcher being the one source of
            // messages for this queue.
            const auto& signal = static_cast<const Client::GuiSignal&>(*message);
            if (signal.signal() == Client::GuiSignalId::VideoPanel) {
                panels.push_back({signal.a(), signal.b()});
            }
        }
        return panels;
    }
    // Reads the send queue without emptying it, so the counts add up over a test until
    // client.requests is cleared.
    template <class R>
    std::vector<const R*> sent() const
    {
        return ClientTest::queuedRequests<R>(client.requests);
    }
    // The requests for the videos' own windows since the last call.
    std::vector<StateMgr::WindowRequest> takeWindowRequests()
    {
        std::vector<StateMgr::WindowRequest> requests;
        // The matches are copied out first, because the processing below empties the list they
        // come from. Requests for other windows are discarded with it.
        for (const StateMgr::WindowRequest& request : client.state.windowRequests()) {
            if (request.window == UiProxyVideo::kOverlayWindow || request.window == UiProxyVideo::kTutorialWindow ||
                request.window == UiProxyVideo::kCreditsWindow || request.window == UiProxyVideo::kCampaignWindow) {
                requests.push_back(request);
            }
        }
        client.state.processWindowRequests(); // no GUI player: nothing opens, the list empties
        return requests;
    }
    // Queues the fixture's mission as a dialog and returns its serial. The new entry is read from
    // the back, where queueVideo puts it. EXPECT is used because ASSERT does not compile in a
    // function that returns a value.
    std::int32_t queueDialog()
    {
        EXPECT_TRUE(video().queueVideo(UiProxyVideo::kMissionDialog, static_cast<std::int32_t>(kMissionId), 0));
        return video().entries().back().serial;
    }
    // No real window closes in these tests, so the message is posted by hand. It is dispatched at
    // once, and the video queue has reacted when the call returns.
    void postWindowClosed()
    {
        queue->post(*Core::makeRef<Core::Message>(StateMgr::kWindowClosedMessage));
        queue->dispatchAll();
    }

    // Declared first, so it is in place before the other members are made and goes after the last
    // of them.
    TestSupport::FreshSingletons singletons; // the rules' texts are interned
    Core::RefPtr<Core::MessageQueue> queue = Core::makeRef<Core::MessageQueue>();
    Core::RefPtr<Core::MessageQueue> guiQueue = Core::makeRef<Core::MessageQueue>();
    Client::GuiSignalDispatcher signals;
    Client::ClientConfig config;
    Client::UserOptions options;
    Client::MissionTextRegistry registry;
    Core::RefPtr<ScriptedText> text = Core::makeRef<ScriptedText>();
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Database::World> world = Core::makeRef<Database::World>();
    TestSupport::RuleValuesDouble ruleValues; // the player data's town flags
    Core::RefPtr<Database::Town> town = Core::makeRef<Database::Town>();
    Core::RefPtr<Database::Trader> player = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Mission> mission = Core::makeRef<Database::Mission>();
    // Declared last and so destroyed first, while the queues, the config, the options and the
    // registry it points to still exist.
    WorldVideoClient client;
};

// Each case plays a category twice and checks whether the second message is taken. A refusal must
// leave no trace: no entry, no request and no new start of the cool-down.
TEST_F(VideoRequestsTest, CoolDownsCountWholeDaysFromTheLastQueuedMessageOfTheCategory)
{
    struct Case {
        std::uint32_t category;
        std::uint32_t days; // after the first message
        bool queued;
    };
    // The pairs sit on either side of a limit: category 6 is refused after 14 whole days and taken
    // after 15, categories 7 and 14 are refused after 70 and taken after 71.
    const Case cases[] = {
        {6, 14, false}, {6, 15, true}, {7, 70, false}, {7, 71, true}, {14, 70, false}, {14, 71, true},
        {9, 0, true}, // no cool-down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "category " << c.category << ", " << c.days << " days");
        video().clearAll();
        client.requests.clear();
        // The jump of 1000 days outruns the longest cool-down in the table, so the first message
        // of a case plays whatever the cases before it left behind.
        const std::uint32_t first = world->worldTime() + 1000 * kDay;
        world->setWorldTime(first);
        video().playEventVideo(town.get(), c.category);
        ASSERT_EQ(video().entries().size(), 1u);
        EXPECT_EQ(video().lastPlayTime(2, c.category), static_cast<std::int32_t>(first));

        // With 14 days this is one step short of 15 full days. Whole-day division gives 14, so
        // category 6 is still refused.
        world->setWorldTime(first + c.days * kDay + kDay - 1); // the part of a day does not count
        video().playEventVideo(town.get(), c.category);
        EXPECT_EQ(video().entries().size(), c.queued ? 2u : 1u);
        EXPECT_EQ(sent<Client::ActionPlayerMenace>().size(), c.queued ? 2u : 1u) << "a refusal sends nothing";
        EXPECT_EQ(video().lastPlayTime(2, c.category),
                  static_cast<std::int32_t>(c.queued ? world->worldTime() : first))
            << "a refusal starts no cool-down";
    }
}

// The first message of category 12 sets the town's flag in the player data as well as sending it.
// The second call is refused on that flag, although no server has answered.
TEST_F(VideoRequestsTest, ACategoryWithATownFlagPlaysOncePerTownAndSetsTheFlagAtOnce)
{
    video().playEventVideo(town.get(), 12);
    ASSERT_EQ(video().entries().size(), 1u);
    const Client::UiVideoEntry& entry = video().entries().front();
    EXPECT_EQ(entry.kind, UiProxyVideo::kRivalMessage);
    EXPECT_EQ(entry.b, 12);
    ASSERT_EQ(sent<Client::ActionPlayerMenace>().size(), 1u);
    ASSERT_EQ(sent<Client::ActionPlayerTownFlags>().size(), 1u);
    // The bit number is the category, so category 12 gives 4096 in the flags of town 2.
    EXPECT_EQ(playerData().townFlags(2), 1u << 12) << "before the server answers";

    video().playEventVideo(town.get(), 12);
    EXPECT_EQ(video().entries().size(), 1u);
    EXPECT_EQ(sent<Client::ActionPlayerMenace>().size(), 1u);

    // Category 5 shows that a message without a flag still queues, but sends no flags request and
    // leaves the stored bits alone.
    video().playEventVideo(town.get(), 5); // no town flag
    EXPECT_EQ(video().entries().size(), 2u);
    EXPECT_EQ(sent<Client::ActionPlayerTownFlags>().size(), 1u);
    EXPECT_EQ(playerData().townFlags(2), 1u << 12);
}

// Goes through each category with the town's flag set, then tries the two range checks with the
// flag removed.
TEST_F(VideoRequestsTest, ATownThatKeepsVideosAwayNeverPlaysACategory)
{
    town->status.flagWord = UiProxyVideo::kNoVideosFlag;
    for (std::uint32_t category = 0; category < UiProxyVideo::kCategories; ++category) {
        video().playEventVideo(town.get(), category);
    }
    EXPECT_TRUE(video().entries().empty());
    // An empty send queue shows that a refusal comes before any request is made, not just before
    // the entry.
    EXPECT_EQ(client.requests.head(), nullptr);

    // With the flag gone, the refusals that follow can come from the category or the town index
    // alone.
    town->status.flagWord = 0;
    video().playEventVideo(town.get(), UiProxyVideo::kCategories); // no such category
    town->index = 4;                                                // beyond the rules' towns
    video().playEventVideo(town.get(), 5);
    EXPECT_TRUE(video().entries().empty());
}

// The queue is not active here, so both entries stay and can be compared. Their values fit ten
// times the region plus the variant: 2 * 10 + 0 for category 5 and 2 * 10 + 1 for category 10.
TEST_F(VideoRequestsTest, TheCategoryPicksTheVariantOfTheTownsRegionalRival)
{
    video().playEventVideo(town.get(), 5);
    video().playEventVideo(town.get(), 10);
    ASSERT_EQ(video().entries().size(), 2u);
    EXPECT_EQ(video().entries()[0].a, 20);
    EXPECT_EQ(std::string(video().entries()[0].video), "Rival2_0");
    EXPECT_EQ(video().entries()[1].a, 21);
    EXPECT_EQ(std::string(video().entries()[1].video), "Rival2_1");
}

// Value D of the player data holds the time of the last tip and value C one bit for each tip
// given. Each case writes both directly and then asks for tip 5.
TEST_F(VideoRequestsTest, ATipPlaysOnceAndTenDaysAfterTheLastAndIsMarkedGivenAtOnce)
{
    struct Case {
        std::uint32_t lastTip;
        std::uint32_t given;
        bool queued;
    };
    const std::uint32_t now = world->worldTime();
    // The distance has to exceed the spacing: exactly the spacing is refused, one step more is
    // taken. A last tip one step in the future gives 0xFFFFFFFF as an unsigned difference, which
    // counts as long ago.
    const Case cases[] = {
        {now - UiProxyVideo::kTipSpacing, 0, false},
        {now - UiProxyVideo::kTipSpacing - 1, 0, true},
        {now - UiProxyVideo::kTipSpacing - 1, 1u << 5, false}, // given already
        {now + 1, 0, true},                                     // the difference counts unsigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "last tip " << c.lastTip << ", given " << c.given);
        video().clearAll();
        client.requests.clear();
        playerData().setValueD(c.lastTip);
        playerData().setValueC(c.given);
        video().playAdvisorHint(5, 9);
        EXPECT_EQ(video().entries().size(), c.queued ? 1u : 0u);
        EXPECT_EQ(sent<Client::ActionPlayerTip>().size(), c.queued ? 1u : 0u);
        // The bit is set afterwards if the tip was queued or had been given before. A tip refused
        // for its spacing must stay unmarked, or it could not be given later.
        EXPECT_EQ((playerData().valueC() & (1u << 5)) != 0, c.queued || c.given != 0);
    }

    // With no tip given and the last one at time 0, 100 days back, neither of the other conditions
    // can refuse tip 6. What remains is its missing speech.
    video().clearAll();
    playerData().setValueC(0);
    playerData().setValueD(0);
    client.sound.soundData()->tipSpeech[6] = nullptr;
    video().playAdvisorHint(6, 0);
    EXPECT_TRUE(video().entries().empty()) << "a tip needs its speech";
    EXPECT_EQ(playerData().valueC(), 0u);
}

// The entry packs the amount above the low byte of its second value. An amount that does not fit
// there as a signed number is stored as -1, and the caption takes the wording without an amount.
TEST_F(VideoRequestsTest, ARivalsWarningStoresAnAmountTooLargeAsUnknownAndWordsItWithoutIt)
{
    // For 300 the amount is first worded as "300 barrels" and then put into the second wording
    // with the town's name: "Visby 300 barrels". The plain wording has no place for an amount.
    const l10ntest::Bytes table = l10ntest::buildTable(l10ntest::Layout::Wide,
                                                       {{"ID_GUI_TOWN_02", u"Visby"},
                                                        {"ID_VIDEO_WARNING_3", u"%1 plain"},
                                                        {"ID_VIDEO_WARNING_3A", u"%1 %2"},
                                                        {"ID_FMT_GOODS_AMOUNT", u"%1 barrels"}});
    NL10nIntern::TableHandle handle = NL10nIntern::CL10nLib::instance().loadMemory(table.data(), table.size());
    video().setActive(true);
    struct Case {
        std::uint32_t amount;
        std::int32_t stored;
        std::u16string caption;
    };
    // Above the low byte there is room for 24 bits with the sign, so 0x7FFFFF is the largest
    // amount kept. 0x800000 would read back as negative and becomes -1.
    const Case cases[] = {
        {300, 300, u"Visby 300 barrels"},
        {0x7FFFFF, 0x7FFFFF, u"Visby 8388607 barrels"},
        {0x800000, -1, u"Visby plain"},
        {0xFFFFFFFF, -1, u"Visby plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        video().clearAll();
        video().playRivalWarning(town.get(), c.amount, 11); // warning 11 is warning 3
        ASSERT_EQ(video().entries().size(), 1u);
        const Client::UiVideoEntry& entry = video().entries().front();
        EXPECT_EQ(entry.kind, UiProxyVideo::kRivalWarning);
        // The region or town number 2 times eight plus the warning. 11 wraps round to 3, so the
        // value is 19.
        EXPECT_EQ(entry.a, 2 * 8 + 3);
        // For 300 the value is 300 * 256 + 2 = 76802. The shift gives 300 back and the mask gives
        // 2. For an unknown amount it is -254, which shifts to -1 and still masks to 2.
        EXPECT_EQ(entry.b >> 8, c.stored);
        EXPECT_EQ(entry.b & 0xFF, 2);
        Client::UiVideoInfo info;
        ASSERT_TRUE(video().videoInfo(entry.serial, info));
        EXPECT_EQ(info.caption.view(), c.caption);
        EXPECT_TRUE(info.loop);
    }
    EXPECT_TRUE(video().composeText(UiProxyVideo::kEvent, 60, 1).isEmpty()) << "beyond the event rules";
    EXPECT_TRUE(video().composeText(UiProxyVideo::kEvent, 30, 1).isEmpty());
    // The library's instance outlives this test while the table's bytes are local to it, so the
    // table is unloaded here.
    NL10nIntern::CL10nLib::instance().unload(handle);
}

// The dialog's texts are asked for anew each time, so a changed script shows without queueing the
// dialog again.
TEST_F(VideoRequestsTest, TheMissionDialogTakesItsPanelTextsFromTheMissionText)
{
    Core::WideString texts[4];
    // Each output starts as a dash. That tells a text left untouched from one that was set, even
    // to nothing.
    const auto ask = [&] {
        for (Core::WideString& out : texts) {
            out = Core::WideString(u"-");
        }
        return video().missionDialogTexts(0, texts[0], texts[1], texts[2], texts[3]);
    };
    EXPECT_FALSE(ask()) << "no dialog on show";
    video().setActive(true);
    queueDialog();

    struct Case {
        std::vector<std::u16string> entries;
        std::vector<std::u16string> seen;
    };
    // Fewer than three entries write nothing although the call still succeeds. Three fill the
    // first three texts, and a fifth entry has no place and is dropped.
    const Case cases[] = {
        {{u"a", u"b"}, {u"-", u"-", u"-", u"-"}},
        {{u"a", u"b", u"c"}, {u"a", u"b", u"c", u"-"}},
        {{u"a", u"b", u"c", u"d", u"e"}, {u"a", u"b", u"c", u"d"}},
    };
    for (const Case& c : cases) {
        text->entries.clear();
        for (const std::u16string& entry : c.entries) {
            text->entries.emplace_back(entry.c_str());
        }
        EXPECT_TRUE(ask()) << c.entries.size() << " entries";
        std::vector<std::u16string> seen;
        for (const Core::WideString& out : texts) {
            seen.emplace_back(out.view());
        }
        EXPECT_EQ(seen, c.seen) << c.entries.size() << " entries";
    }

    // The dialog entry is still on show, but its id no longer leads to a mission, so the question
    // fails.
    client.translation.remove(*mission);
    EXPECT_FALSE(ask()) << "the mission is gone";
}

// The tutorial is put in front of the dialog and does not replace it. When it ends, the dialog
// becomes current again without being queued a second time.
TEST_F(VideoRequestsTest, TheDialogsTutorialButtonPlaysTheFirstRowsTutorialAndTheDialogReturns)
{
    video().setActive(true);
    const std::int32_t dialog = queueDialog();
    ASSERT_EQ(video().currentSerial(), dialog);
    // Forgets the signals and window requests of the dialog's own opening, so the expectations
    // below see just what the tutorial causes.
    takePanels();
    takeWindowRequests();

    video().playMissionTutorial();
    EXPECT_EQ(video().currentSerial(), dialog) << "the text lists no tutorial";

    // The first row's 7 is the tutorial played. The second row, with 0, shows that later rows are
    // not used.
    text->rows = {{7}, {0}};
    video().playMissionTutorial();
    const std::int32_t tutorial = video().currentSerial();
    ASSERT_NE(tutorial, dialog);
    EXPECT_EQ(video().currentTutorialVideo(), (std::pair<std::int32_t, std::int32_t>{tutorial, 7}));
    EXPECT_EQ(takePanels(), (std::vector<Panel>{{1, dialog}})) << "the dialog's panel ends";
    ASSERT_EQ(video().entries().size(), 2u) << "the dialog stays";
    EXPECT_EQ(video().entries()[0].serial, tutorial) << "the tutorial goes first";
    EXPECT_FALSE(video().entries()[1].speech) << "its speech is let go";
    EXPECT_EQ(takeWindowRequests(), (std::vector<StateMgr::WindowRequest>{{UiProxyVideo::kTutorialWindow, true}}))
        << "the dialog's window stays open";

    video().onVideoEnded(tutorial);
    EXPECT_EQ(video().currentSerial(), dialog) << "the dialog is on show again";
    EXPECT_EQ(takeWindowRequests(), (std::vector<StateMgr::WindowRequest>{{UiProxyVideo::kTutorialWindow, false}}));

    // The answer removes the dialog and asks for its window to close, the one request that the
    // tutorial's start and end left out.
    video().answerMission();
    EXPECT_TRUE(video().entries().empty());
    EXPECT_EQ(takeWindowRequests(), (std::vector<StateMgr::WindowRequest>{{UiProxyVideo::kCampaignWindow, false}}));
}

// Covers both ways to a waiting dialog's start: a window-closed message, and the end of the entry
// in front of it.
TEST_F(VideoRequestsTest, AMissionDialogWaitsForTheMarketToCloseOrForItsTurn)
{
    // The town has to be observed before trading opens, since the market takes its town from
    // there. The assertion below checks that it did.
    client.state.observation().observeTradeTown(town.get());
    client.proxies.trade().open(true);
    ASSERT_NE(client.proxies.trade().town(), nullptr) << "the market is open";
    video().setActive(true);
    const std::int32_t dialog = queueDialog();
    EXPECT_EQ(video().currentSerial(), 0) << "the dialog waits";
    // The message does not say which window closed, so the queue has to look at the market itself
    // and keeps waiting.
    postWindowClosed();
    EXPECT_EQ(video().currentSerial(), 0) << "another window closed: the market is still open";

    client.proxies.trade().close();
    takeWindowRequests();
    takePanels();
    postWindowClosed();
    EXPECT_EQ(video().currentSerial(), dialog);
    // Nothing was on show before, so the panel opens with 0. The dialog that follows a tip further
    // down takes over an open panel and gets 2.
    EXPECT_EQ(takePanels(), (std::vector<Panel>{{0, dialog}}));
    EXPECT_EQ(takeWindowRequests(), (std::vector<StateMgr::WindowRequest>{{UiProxyVideo::kCampaignWindow, true}}));
    video().answerMission();
    ASSERT_TRUE(video().entries().empty());

    // Behind a tip: the market opens while the tip plays and closes before it ends.
    ASSERT_TRUE(video().queueVideo(UiProxyVideo::kAdvisorTip, 3, 0));
    const std::int32_t tip = video().currentSerial();
    client.state.observation().observeTradeTown(town.get());
    client.proxies.trade().open(true);
    ASSERT_NE(client.proxies.trade().town(), nullptr);
    const std::int32_t second = queueDialog();
    // No window-closed message is posted this time. The dialog must find the market closed when
    // the tip's end gives it its turn.
    client.proxies.trade().close();
    takePanels();
    video().onVideoEnded(tip);
    EXPECT_EQ(video().currentSerial(), second) << "its turn came with the market closed";
    EXPECT_EQ(takePanels(), (std::vector<Panel>{{2, second}}));
}

TEST_F(VideoRequestsTest, AMissionDialogWaitsWhileTheShipsAreOrganised)
{
    // The organising screen needs a convoy of the player's that lies in a town and is observed.
    // Without these steps the assertion on opening it could fail.
    const auto convoy = Core::makeRef<Database::Convoy>();
    convoy->initialize(player.get(), nullptr, 0);
    convoy->setLocation(town.get());
    client.state.observation().observeConvoy(convoy.get());
    ASSERT_TRUE(client.proxies.convoy().openOrganize());
    video().setActive(true);
    const std::int32_t dialog = queueDialog();
    EXPECT_EQ(video().currentSerial(), 0);

    client.proxies.convoy().closeOrganize();
    postWindowClosed();
    EXPECT_EQ(video().currentSerial(), dialog);
    // The convoy is local to this test, so the observation and the town let go of it before it is
    // destroyed.
    client.state.observation().clear();
    convoy->setLocation(nullptr);
}

// An entry becomes current even if its window is refused. It then holds the pause and blocks those
// behind it, and clearing the queue releases all of this.
TEST_F(VideoRequestsTest, ARefusedWindowLeavesTheEntryOnShowWithoutAScreenUntilTheQueueIsCleared)
{
    // Takes away the town state the fixture pushed, against which window requests are checked.
    client.state.clearStateQueue(); // the boot state: the overlay may not open
    // Event speeches are queued just when this option is on, so the test would find an empty queue
    // without it.
    options.current.values.game.eventVideosEnabled = true;
    video().setActive(true);
    video().playEventSpeech(6, 0);
    ASSERT_EQ(video().entries().size(), 1u);
    const std::int32_t special = video().entries().front().serial;
    EXPECT_TRUE(takeWindowRequests().empty());
    EXPECT_EQ(video().currentSerial(), special);
    EXPECT_TRUE(video().holdsPause());
    EXPECT_EQ(sent<Client::ActionGameSpeed>().size(), 1u) << "the game's fast forward is switched off";
    ASSERT_TRUE(video().queueVideo(UiProxyVideo::kAdvisorTip, 3, 0));
    EXPECT_EQ(video().currentSerial(), special) << "the next waits behind it";

    video().clearAll();
    EXPECT_TRUE(video().entries().empty());
    EXPECT_EQ(video().currentSerial(), 0);
    EXPECT_FALSE(video().holdsPause());
}

} // namespace

// The state manager's way out of the boot state and the new game's intro, over a client whose
// state manager is real and whose proxies are connected.
class BootVideoTest : public ClientTest::ProxyFixture {
protected:
    // The video names are in the config before the proxies connect, and the config belongs to the
    // fixture because the client holds its address.
    BootVideoTest()
    {
        config.data.bootVideo = "video/boot.vid";
        config.data.introVideo = "video/intro.vid";
        client.clientConfig = &config;
        connectProxies();
    }

    Client::UiProxyVideo& video() { return client.proxies.video(); }
    // A window counts as open when the fixture has a movie for it.
    bool windowOpen(std::uint32_t window) const { return windowMovie(window) != nullptr; }

    Client::ClientConfig config;
};

// The boot video uses the credits window, so the credits screen's own calls find it and end it.
TEST_F(BootVideoTest, TheBootVideoPlaysOverTheMainMenuAndHandsOverToItWhenItEnds)
{
    // A request changes nothing by itself. The state changes, and the boot video is queued, in the
    // update that follows.
    state().requestState(StateMgr::kMainMenu);
    state().update();
    ASSERT_EQ(state().currentState(), StateMgr::kMainMenu);
    ASSERT_EQ(video().entries().size(), 1u);
    EXPECT_EQ(video().entries().front().kind, Client::UiProxyVideo::kBoot);
    EXPECT_TRUE(windowOpen(Client::UiProxyVideo::kCreditsWindow));
    const std::int32_t boot = video().creditsVideo();
    EXPECT_EQ(boot, video().entries().front().serial) << "the credits screen finds it";
    EXPECT_TRUE(sendQueue.empty()) << "no game runs whose speed would change";
    // Drops what the start produced, so the sound context and the message checked below belong to
    // the video's end.
    takeSoundContexts();
    takeMessages();

    video().endCredits(); // the screen's video has ended
    // Ending the credits asks for the window to close. The update carries this out.
    state().update();
    EXPECT_TRUE(video().entries().empty());
    EXPECT_FALSE(windowOpen(Client::UiProxyVideo::kCreditsWindow));
    EXPECT_EQ(takeSoundContexts(), (std::vector<std::int32_t>{Client::Sound::kContextMainMenu}));
    const std::vector<std::uint32_t> closed = takeMessages();
    // Searches for the message and does not compare the whole list, as other messages may arrive
    // in the same update.
    EXPECT_NE(std::find(closed.begin(), closed.end(), StateMgr::kWindowClosedMessage), closed.end());

    // Enters the main menu a second time, now from the net front end, to show that arriving there
    // is not enough to play the video.
    goTo(StateMgr::kNetFrontEnd);
    state().requestState(StateMgr::kMainMenu);
    state().update();
    EXPECT_TRUE(video().entries().empty()) << "only the boot state's way out plays it";
}

// Whether the intro runs to its end or cannot be shown, the same two states must follow, in this
// order: the game's set-up and then the town.
TEST_F(BootVideoTest, TheIntroStartsThePreparedGameWhenItEndsOrAtOnceWhenItCannotShow)
{
    goTo(StateMgr::kMainMenu);
    video().playIntro();
    ASSERT_EQ(video().entries().size(), 1u);
    EXPECT_EQ(video().entries().front().kind, Client::UiProxyVideo::kIntro);
    EXPECT_TRUE(state().stateQueue().empty()) << "the game waits for the intro";
    // The intro shares the credits window, so creditsVideo gives its serial.
    video().onVideoEnded(video().creditsVideo());
    EXPECT_TRUE(video().entries().empty());
    EXPECT_EQ(state().stateQueue(), (std::vector<std::uint32_t>{StateMgr::kInitGame, StateMgr::kTown}));

    struct Case {
        const char* what;
        std::string intro;
        bool windowTaken;
    };
    const Case cases[] = {
        {"no intro video", "", false},
        {"its window refused", "video/intro.vid", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        goTo(StateMgr::kMainMenu);
        config.data.introVideo = c.intro;
        if (c.windowTaken) {
            // Asks for the credits window in advance, so the intro's own request for it is
            // refused.
            state().pushWindowRequest(Client::UiProxyVideo::kCreditsWindow, true); // already open
        }
        video().playIntro();
        EXPECT_TRUE(video().entries().empty());
        EXPECT_EQ(state().stateQueue(), (std::vector<std::uint32_t>{StateMgr::kInitGame, StateMgr::kTown}));
        // Carries out the open requests and closes the windows, so that a window taken in one case
        // does not carry over.
        state().processWindowRequests();
        state().closeWindowsForState(0, true);
    }

    goTo(StateMgr::kSeaMap);
    video().playIntro();
    EXPECT_TRUE(state().stateQueue().empty()) << "only the front end starts a new game";
}
