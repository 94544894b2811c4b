// The town-info proxy over a client whose state manager, send queue and GUI signals are real and
// whose current view is a stand-in that reports what the test puts under the cursor: clicks are
// read back as selections, requests, opened screens and the calls into the proxies still to come.
#include "client/Ui/UiProxyTownInfo.h"

#include "NamedTexts.h"
#include "client/Action/Send/ActionConvoy.h"
#include "client/Action/Send/ActionSeaBattle.h"
#include "client/Action/Send/ActionShip.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientDataDouble.h"
#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySeaBattle.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "core/MT19937.h"
#include "core/Messaging/MessageQueue.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/TownBattle.h"
#include "database/Traders/PlayerData.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/ShipYard.h"
#include "database/TownMap/Building.h"
#include "database/Towns/MayorBalance.h"
#include "database/Fleet/Ship.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "support/ClientServices.h"

#include "client/QueuedRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Client::UiProxyTownInfo;
using Calls = std::vector<std::string>;

// A view whose pick runs the test's own, whose camera records its commands and whose screen is
// everywhere.
class PickView final : public Client::View {
public:
    void init(Client::ClientData*) override {}
    void release() override {}
    void render() override {}
    // Stands for the view's picking: the function set by the test writes the hover into the proxy,
    // and an empty one leaves nothing under the cursor.
    void updateHoverInfo() override
    {
        if (pick) {
            pick();
        }
    }
    // Keeps the commands in order with their values, so a test can see both what reached the
    // camera and that nothing more did.
    void cameraInput(std::uint32_t command, std::int32_t value) override { commands.emplace_back(command, value); }
    // Hands the world position through unchanged, so the anchor of a bubble can be compared with
    // the citizen's own coordinates. The result is the test's switch for a point off the screen.
    bool projectToScreen(const Render::Vector4& world, Render::Vector4& screen) override
    {
        screen = world;
        return onScreen;
    }
    // Map and world are the same here, and both conversions succeed, so picked coordinates arrive
    // as the test gave them.
    bool mapToWorld(const Render::Vector4& map, Render::Vector4& world) override
    {
        world = map;
        return true;
    }
    bool worldToMap(const Render::Vector4& world, Render::Vector4& map) override
    {
        map = world;
        return true;
    }

    std::function<void()> pick;
    std::vector<std::pair<std::uint32_t, std::int32_t>> commands;
    bool onScreen = true;
};

class PickViews final : public Client::ViewMgr {
public:
    // Makes the given view the current one under the given kind. The kind decides how the proxy
    // reads a click, so one view serves for the sea map, the town and the sea battle.
    void show(Client::View* view, std::int32_t kind) { enter(Core::RefPtr<Client::View>(view), kind); }
};

class InfoClient : public ClientTest::ClientDataDouble {
public:
    // These getters hand out the client's own members and keep the ownership. What is not
    // overridden here comes from the base double, such as the GUI signals that the fixture plugs
    // in.
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }
    Client::SendActionQueue* getSendQueue() override { return &requests; }
    Client::ViewMgr* getViewMgr() override { return &views; }
    Core::MT19937* getRandom() override { return &random; }

    // Members are destroyed in reverse order: the proxies go before the state manager, and that
    // before the queue it was given at init. Keep the order.
    Client::SendActionQueue requests;
    Client::StateMgr state;
    Client::UiProxySet proxies;
    PickViews views;
    Core::MT19937 random;
};

// Fixture with a local player, a town with an empty market and two convoys. A test chooses the
// kind of view with inView, puts something under the cursor with under, clicks or turns the wheel,
// and then reads the selection, the queued requests and the signals.
class TownInfoTest : public ::testing::Test {
protected:
    TownInfoTest()
    {
        // The dispatcher is plugged in and the queue subscribed before the state manager starts,
        // so no selection made by a test goes unheard.
        client.guiSignals = &signals;
        signals.subscribe(*signalQueue);
        client.state.init(&client, &client.requests);
        client.proxies.connect(&client);
        observation().setLocalPlayer(player.get());
        cargo->setCapacity(100);
        // This convoy is the player's; the other one stays without an owner until a test gives it
        // one.
        convoy->initialize(player.get(), cargo.get(), 0);
        town->setMarket(market.get());
        // Drops the calls recorded while setting up, so that a check for no calls speaks about the
        // test's own clicks.
        services.clear();
    }
    ~TownInfoTest() override
    {
        // The views, the proxies and the selection let go first, while the objects they refer to
        // are still there.
        client.views.setGameViews(false);
        client.proxies.reset();
        observation().destroy();
        // Takes back the owner and the cargo given in the constructor, so the convoy no longer
        // refers to either. The second convoy gets the same, as one test gives it an owner.
        convoy->initialize(nullptr, nullptr, 0);
        other->initialize(nullptr, nullptr, 0);
    }

    Client::Observation& observation() { return client.state.observation(); }
    UiProxyTownInfo& info() { return client.proxies.townInfo(); }
    void inView(std::int32_t kind) { client.views.show(view.get(), kind); }
    // The view's pick finds what the function puts there.
    void under(std::function<void(UiProxyTownInfo&)> hovered)
    {
        // The function stays set after the test's body has ended, and it often captures locals by
        // reference, so nothing in the destructor may cause another pick.
        view->pick = [this, hovered] { hovered(info()); };
    }
    // Empties the queue, so a second call returns just the signals sent since the first. The cast
    // is unchecked: the queue must be subscribed to nothing but GUI signals.
    std::vector<std::uint32_t> takeSignals()
    {
        std::vector<std::uint32_t> ids;
        while (auto message = signalQueue->pop()) {
            ids.push_back(static_cast<std::uint32_t>(static_cast<const Client::GuiSignal&>(*message).signal()));
        }
        return ids;
    }
    // Counts the waiting requests of type R and passes over other kinds, so an expected 0 does not
    // mean that the queue is empty.
    template <class R>
    std::size_t queued()
    {
        return ClientTest::queuedRequests<R>(client.requests).size();
    }

    TestSupport::ClientServices services;
    // Declared before the client, which keeps a plain pointer to it, so the dispatcher is
    // destroyed after the client.
    Client::GuiSignalDispatcher signals;
    Core::RefPtr<Core::MessageQueue> signalQueue = Core::makeRef<Core::MessageQueue>();
    InfoClient client;
    Core::RefPtr<PickView> view = Core::makeRef<PickView>();
    Core::RefPtr<Database::Trader> player = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Town> town = Core::makeRef<Database::Town>();
    Core::RefPtr<Database::TradeContainer> market = Core::makeRef<Database::TradeContainer>();
    Core::RefPtr<Database::GoodsContainer> cargo = Core::makeRef<Database::GoodsContainer>();
    Core::RefPtr<Database::Convoy> convoy = Core::makeRef<Database::Convoy>();
    Core::RefPtr<Database::Convoy> other = Core::makeRef<Database::Convoy>();
};

TEST_F(TownInfoTest, ClickingAnInlandTownOnTheSeaMapDoesNothing)
{
    inView(Client::ViewMgr::kSeaMap);
    observation().observeConvoy(convoy.get());
    // Throws away the signals of the selection above, leaving the list below to the click.
    takeSignals();
    under([&](UiProxyTownInfo& hovered) { hovered.setHoveredTown(town.get()); });
    // Without a harbour the town is no target for a ship, so the click must neither select it nor
    // drop the convoy already selected.
    town->addFlags(Database::Town::kNoHarbour); // no sea point
    info().click(0);
    EXPECT_EQ(observation().convoy(), convoy.get());
    EXPECT_TRUE(takeSignals().empty());
    EXPECT_TRUE(services.calls().empty());
    EXPECT_EQ(info().hoveredTown.get(), nullptr) << "the hover goes after the click";

    // The pick is replaced, not just left alone: the old one would put the inland town under the
    // cursor again at the next click.
    under([&](UiProxyTownInfo&) {});
    info().click(0);
    EXPECT_EQ(observation().convoy(), nullptr) << "a click on open sea clears the selection";
    EXPECT_EQ(takeSignals(), (std::vector<std::uint32_t>{12}));
}

TEST_F(TownInfoTest, ARightClickOnTheSeaMapGivesTheSelectedConvoyItsOrder)
{
    inView(Client::ViewMgr::kSeaMap);
    observation().observeConvoy(convoy.get());
    auto elsewhere = Core::makeRef<Database::Town>();
    client.proxies.townList().addTown(elsewhere.get());
    // The convoy lies in this town, which makes the other one a real destination; a click on its
    // own town is handled differently, as the next test shows.
    convoy->setLocation(town.get());
    // One right click and the number of requests of either kind it must leave. The released flag
    // goes to click as its second argument: the order for a town or a convoy is given without it,
    // so a press followed by its release orders once.
    struct Case {
        const char* what;
        std::function<void(UiProxyTownInfo&)> hovered;
        bool released;
        std::size_t sends;
        std::size_t follows;
    };
    // This client has no sea map: a position order stops at the convoy proxy's water check.
    const Case cases[] = {
        {"a town elsewhere", [&](UiProxyTownInfo& h) { h.setHoveredTown(elsewhere.get()); }, false, 1, 0},
        {"a town elsewhere, released", [&](UiProxyTownInfo& h) { h.setHoveredTown(elsewhere.get()); }, true, 0, 0},
        {"another convoy", [&](UiProxyTownInfo& h) { h.setHoveredConvoy(other.get()); }, false, 0, 1},
        {"another convoy, released", [&](UiProxyTownInfo& h) { h.setHoveredConvoy(other.get()); }, true, 0, 0},
        {"open sea, without a sea map", [&](UiProxyTownInfo& h) { h.setHoveredSeaPosition(40, 17); }, true, 0, 0},
    };
    for (const Case& c : cases) {
        // Both are emptied per case; otherwise the order of an earlier case would be counted
        // again.
        services.clear();
        client.requests.clear();
        under(c.hovered);
        info().click(1, c.released);
        EXPECT_TRUE(services.calls().empty()) << c.what;
        EXPECT_EQ(queued<Client::ActionPlayerSendConvoy>(), c.sends) << c.what;
        EXPECT_EQ(queued<Client::ActionPlayerFollowConvoy>(), c.follows) << c.what;
    }
}

TEST_F(TownInfoTest, ARightClickOnTheTownTheConvoyLiesInTradesOnlyWhileItCan)
{
    inView(Client::ViewMgr::kSeaMap);
    observation().observeConvoy(convoy.get());
    convoy->setLocation(town.get());
    under([&](UiProxyTownInfo& hovered) { hovered.setHoveredTown(town.get()); });
    // The lowest state that blocks trading. The value one below it, used further down, is the
    // highest that still allows it, so the two clicks test the exact limit.
    convoy->setState(UiProxyTownInfo::kFirstBusyConvoyState);
    info().click(1);
    EXPECT_EQ(observation().tradeTown(), nullptr);
    EXPECT_TRUE(services.calls().empty());
    convoy->setState(UiProxyTownInfo::kFirstBusyConvoyState - 1);
    // The market is a window and needs a state that lets it open, so the sea map is entered before
    // the click that should succeed.
    client.state.pushState(Client::StateMgr::kSeaMap);
    client.state.switchState();
    info().click(1);
    EXPECT_TRUE(client.proxies.trade().isOpen()) << "the town becomes the trade town, its market opens";
    EXPECT_EQ(client.proxies.trade().town(), town.get());
    client.proxies.trade().close();
    convoy->setLocation(nullptr);
}

TEST_F(TownInfoTest, TheSameCitizenClickedTwiceKeepsItsFirstBubble)
{
    observation().observeTown(town.get());
    // The topic is drawn at random, which is why the citizen has to be the same object in all the
    // calls: a new one would get a new draw.
    auto citizen = Core::makeRef<Client::CitizenBase>();
    citizen->kind = Client::CitizenBase::kPoor;
    info().setTime(10.0f);
    info().showCitizenTalk(citizen.get());
    const std::u16string first = info().talkText();
    // Searching from position 0 only makes this a test for the prefix; the number behind it
    // depends on the draw.
    ASSERT_EQ(first.rfind(u"ID_TT_CITIZEN_TALK_", 0), 0u);
    // A bubble lasts 4 units of time: shown at 10, it ends at 14.
    EXPECT_EQ(info().talkUntil(), 14.0f);
    info().setTime(12.0f);
    // A single repeat could draw the same topic by chance, twenty hardly can. A restarted bubble
    // would also end at 16 instead of 14.
    for (int i = 0; i < 20; ++i) {
        info().showCitizenTalk(citizen.get());
    }
    EXPECT_EQ(info().talkText(), first);
    EXPECT_EQ(info().talkUntil(), 14.0f);
    EXPECT_EQ(info().talkCitizen(), citizen.get());

    // Passing no citizen ends the bubble at once, before its time is up.
    info().showCitizenTalk(nullptr);
    EXPECT_EQ(info().talkCitizen(), nullptr);
    EXPECT_TRUE(info().talkText().empty());
    EXPECT_EQ(info().talkUntil(), UiProxyTownInfo::kNoTalk);
}

TEST_F(TownInfoTest, TheWealthTopicIsAlwaysOffered)
{
    observation().observeTown(town.get());
    Client::CitizenBase citizen;
    for (const std::uint32_t wealth : {7u, 0u, 4u}) {
        town->setWealth(wealth);
        std::int32_t scarce = 0;
        std::int32_t plentiful = 0;
        const std::vector<std::int32_t> topics = info().townTopics(citizen, scarce, plentiful);
        ASSERT_FALSE(topics.empty());
        // The topic number is 26 plus the wealth: 7 gives 33, 0 gives 26 and 4 gives 30. It stands
        // last, whatever other topics the town adds before it.
        EXPECT_EQ(topics.back(), static_cast<std::int32_t>(26 + wealth)) << wealth;
    }
}

// Each case on a town of its own, with a market of the given citizens and the case's change.
TEST_F(TownInfoTest, TheTownsFiguresOfferTheirTopics)
{
    using Change = std::function<void(Database::Town&)>;
    // For cases that test a freshly made town, changed by nothing but its number of citizens.
    const Change none = [](Database::Town&) {};
    // Gives the town a mayor's balance of its own with this rate; a town without one has no
    // balance at all, which is a case of its own below.
    const auto taxRate = [](std::uint8_t rate) {
        return [rate](Database::Town& place) {
            place.mayorBalance = Core::makeRef<Database::MayorBalance>();
            place.mayorBalance->setRate(rate);
        };
    };
    const auto level = [](std::uint32_t value) { return [value](Database::Town& place) { place.setRankValue(value); }; };
    const auto shipyard = [](std::uint8_t activity) {
        return [activity](Database::Town& place) {
            place.shipYard = Core::makeRef<Database::ShipYard>();
            place.shipYard->setByteA(activity);
        };
    };
    // What one town looks like and whether a single topic may be talked of there. Other topics the
    // same town offers do not matter to the case.
    struct Case {
        const char* name;
        std::uint32_t citizens;
        Change change;
        std::int32_t topic;
        bool offered;
    };
    // The cases come in pairs around a limit: 9901 citizens are crowded and 9900 are not, 3000
    // miss a church and 2999 do not. The missing parts count too: no balance means no talk of
    // taxes, no shipyard is not an idle one, and a town of 0 citizens is not short of fire
    // protection.
    const Case cases[] = {
        {"an event byte set", 0, [](Database::Town& place) { place.setCountdown(1); }, 10, true},
        {"no event byte set", 0, none, 10, false},
        {"taxes hardly borne", 0, taxRate(7), 12, true}, // 61 / 71 is below 0.9
        {"taxes borne", 0, taxRate(6), 12, false},        // 61 / 61
        {"no mayor's balance", 0, none, 12, false},
        {"a crowded town below the highest level", 9901, level(2), 16, true},
        {"a crowded town of the highest level", 9901, level(3), 16, false},
        {"a town not crowded", 9900, level(0), 16, false},
        {"no church", 3000, none, 17, true},
        {"no church, but too few citizens to talk of it", 2999, none, 17, false},
        {"the church's first stage", 3000, [](Database::Town& place) { place.setBuildingStage(1); }, 18, true},
        {"the church's first stage is a church", 3000, [](Database::Town& place) { place.setBuildingStage(1); }, 17,
         false},
        {"the church's second stage", 3000, [](Database::Town& place) { place.setBuildingStage(2); }, 18, false},
        {"no school", 3000, none, 19, true},
        {"a school", 3000, [](Database::Town& place) { place.setUniversityState(1); }, 19, false},
        {"no chapel", 3000, none, 20, true},
        {"a chapel", 3000,
         [](Database::Town& place) {
             // The chapel is put straight into the town's list of buildings, with just its type
             // set, since the topic depends on finding a building of that type.
             auto chapel = Core::makeRef<Database::Building>();
             chapel->type = 34;
             place.buildings.push_back(chapel);
         },
         20, false},
        {"status bit 4 clear", 3000, none, 21, true},
        {"status bit 4 set", 3000, [](Database::Town& place) { place.setStatusFlags(0x10, true); }, 21, false},
        {"an idle shipyard", 3000, shipyard(0), 22, true},
        {"a busy shipyard", 3000, shipyard(3), 22, false},
        {"no shipyard", 3000, none, 22, false},
        {"fire protection for 80 %", 3000, [](Database::Town& place) { place.setFireProtection(2, 2, 0); }, 23, true},
        {"fire protection for 90 %", 3000, [](Database::Town& place) { place.setFireProtection(3, 0, 0); }, 23, false},
        {"no citizens to protect", 0, none, 23, false},
    };
    Client::CitizenBase citizen;
    for (const Case& c : cases) {
        // A new town per case, so no change is carried over into the next.
        auto place = Core::makeRef<Database::Town>();
        auto stock = Core::makeRef<Database::TradeContainer>();
        stock->setCountValue(c.citizens);
        place->setMarket(stock.get());
        c.change(*place);
        observation().observeTown(place.get());
        std::int32_t scarce = 0;
        std::int32_t plentiful = 0;
        const std::vector<std::int32_t> topics = info().townTopics(citizen, scarce, plentiful);
        EXPECT_EQ(std::find(topics.begin(), topics.end(), c.topic) != topics.end(), c.offered) << c.name;
        // The selection lets go of the town before the loop drops it and makes the next one.
        observation().observeTown(nullptr);
    }
}

TEST_F(TownInfoTest, TheFiguresTopicsComeInTheirOrder)
{
    // Above both limits at once: the town is crowded and large enough to miss its church, school
    // and chapel.
    market->setCountValue(9901);
    // Zero counts as a set event byte as well, so topic 10 is expected here; the untouched byte of
    // a new town is what counts as none.
    town->setCountdown(0);
    town->mayorBalance = Core::makeRef<Database::MayorBalance>();
    town->mayorBalance->setRate(9);
    town->setStatusFlags(0x8000, true); // bit 15 without bit 0
    // A new shipyard is idle, which brings in topic 22.
    town->shipYard = Core::makeRef<Database::ShipYard>();
    observation().observeTown(town.get());
    std::int32_t scarce = 0;
    std::int32_t plentiful = 0;
    Client::CitizenBase citizen;
    std::vector<std::int32_t> topics = info().townTopics(citizen, scarce, plentiful);
    // Cuts the list to the topics from the town's figures. Those of the goods and of the wealth
    // have higher numbers and would disturb the comparison.
    std::erase_if(topics, [](std::int32_t topic) { return topic < 10 || topic > 23; });
    // The order matters here, not just the presence. Topic 18 is absent because it needs the
    // church's first stage, while 17 needs no church at all.
    EXPECT_EQ(topics, (std::vector<std::int32_t>{10, 11, 12, 14, 16, 17, 19, 20, 21, 22, 23}));
}

TEST_F(TownInfoTest, TheTopicsOfTheTownAndOfTheGoodsNameTheirTownAndGood)
{
    const ClientTest::NamedTexts texts({{"ID_GUI_TOWN_03", u"Visby"}, {"ID_GUI_GOOD_00", u"Grain"}});
    // The index picks the town's name: 3 leads to ID_GUI_TOWN_03, and so to the name in the table
    // above.
    town->index = 3;
    town->mayorBalance = Core::makeRef<Database::MayorBalance>();
    town->mayorBalance->setRate(9); // the taxes' topic; the empty market's first good is plentiful
    observation().observeTown(town.get());
    std::vector<Core::RefPtr<Client::CitizenBase>> citizens;
    std::set<std::u16string> said;
    // Each round needs a new citizen, since one clicked again keeps its bubble. The list keeps
    // them alive, so no later citizen can have the address of an earlier one. Sixty draws are
    // enough for the topics checked below to turn up.
    for (int i = 0; i < 60; ++i) {
        citizens.push_back(Core::makeRef<Client::CitizenBase>());
        info().showCitizenTalk(citizens.back().get());
        // The prefix has 19 characters and the topic two digits, so 21 characters hold the whole
        // id and cut off what follows.
        const std::u16string topic = info().talkText().substr(0, 21);
        said.insert(topic);
        if (topic == u"ID_TT_CITIZEN_TALK_12") {
            EXPECT_EQ(info().talkArgument(), u"Visby");
        } else if (topic == u"ID_TT_CITIZEN_TALK_25") {
            EXPECT_EQ(info().talkArgument(), u"Grain");
        } else {
            // The id is plain ASCII, so it can be narrowed character by character for the failure
            // message.
            EXPECT_EQ(info().talkArgument(), u"") << std::string(topic.begin(), topic.end());
        }
    }
    // Without these checks the branches above could pass unvisited, with no argument ever
    // compared.
    EXPECT_TRUE(said.contains(u"ID_TT_CITIZEN_TALK_12"));
    EXPECT_TRUE(said.contains(u"ID_TT_CITIZEN_TALK_25"));
    EXPECT_GT(said.size(), 2u) << "other topics too";
    info().showCitizenTalk(nullptr);
    EXPECT_EQ(info().talkArgument(), u"");
}

TEST_F(TownInfoTest, AChildTalksOfThePlayersStandingInTheTown)
{
    observation().observeTown(town.get());
    struct Case {
        float factor;
        const char16_t* text;
    };
    // The limits lie at 0.3 and 0: just above 0.3 gives the best text, 0.3 itself the middle one,
    // and 0 already the lowest, the same as a negative standing.
    for (const Case c : {Case{0.31f, u"ID_TT_CITIZEN_TALK_37"}, Case{0.3f, u"ID_TT_CITIZEN_TALK_36"},
                         Case{0.0f, u"ID_TT_CITIZEN_TALK_35"}, Case{-0.5f, u"ID_TT_CITIZEN_TALK_35"}}) {
        // The trader hands out the entry as const; the cast writes the standing straight into it,
        // without the trading that would otherwise change it.
        const_cast<Database::ReputationEntry&>(player->getReputationEntry(town.get())).factor = c.factor;
        // A new child per standing, because the same one would keep its first text.
        auto child = Core::makeRef<Client::CitizenBase>();
        child->kind = Client::CitizenBase::kChild;
        info().showCitizenTalk(child.get());
        EXPECT_EQ(info().talkText().substr(0, 21), c.text) << c.factor;
    }
    auto rat = Core::makeRef<Client::CitizenBase>();
    rat->kind = Client::CitizenBase::kRat;
    // The last child's bubble is still up at this point, so the rat must clear it and not just add
    // nothing.
    info().showCitizenTalk(rat.get());
    EXPECT_TRUE(info().talkText().empty()) << "other kinds say nothing";
}

TEST_F(TownInfoTest, TheBubbleIsAnchoredAtItsCitizenWhileShownAndOnScreen)
{
    inView(Client::ViewMgr::kTown);
    observation().observeTown(town.get());
    auto citizen = Core::makeRef<Client::CitizenBase>();
    // The view passes positions through unchanged, so these coordinates come back as the anchor.
    citizen->position = {3.0f, 0.0f, 5.0f, 0.0f};
    info().setTime(1.0f);
    info().showCitizenTalk(citizen.get());
    Render::Vector4 screen{};
    EXPECT_EQ(info().talkAnchor(screen), 1);
    EXPECT_EQ(screen.x, 3.0f);
    EXPECT_EQ(screen.z, 5.0f);
    view->onScreen = false;
    // Leaving the screen ends the bubble for good and does not just hide it: the citizen and the
    // end time go too, so it has to be shown anew below.
    EXPECT_EQ(info().talkAnchor(screen), 0);
    EXPECT_EQ(info().talkCitizen(), nullptr);
    EXPECT_EQ(info().talkUntil(), UiProxyTownInfo::kNoTalk);

    view->onScreen = true;
    info().showCitizenTalk(citizen.get());
    // Shown at 1, the bubble ends at 5, and at exactly 5 it is already gone.
    info().setTime(5.0f);
    EXPECT_EQ(info().talkAnchor(screen), 0) << "past its time";
}

TEST_F(TownInfoTest, ALeftClickOnATownBuildingOpensItsScreen)
{
    inView(Client::ViewMgr::kTown);
    client.proxies.trade().setMarketState(false, Client::UiProxyTrade::kNoPair);
    // A building type and a probe for what its click should have opened. The probe runs after the
    // right click and again after the left one, so it must still be false when its case begins.
    struct Case {
        std::uint8_t type;
        std::function<bool()> opened;
    };
    auto& proxies = client.proxies;
    // The building proxies ask for their windows: the town lets them open. The shipyard's is
    // shown with its own proxy (ShipyardProxyTest).
    client.state.pushState(Client::StateMgr::kTown);
    observation().observeTown(town.get());
    // Looks at the newest dialog only, and an empty list counts as not refused, so the probe can
    // run before the click.
    const auto refused = [&](const char* dialog) {
        const auto& entries = proxies.dialogList().entries();
        return !entries.empty() && entries.back()->className == dialog;
    };
    // In the last case the depot page is asked for only once the fleet list is open, so the probe
    // after the right click does not reach takeDepotPage.
    const Case cases[] = {
        {24, [&] { return proxies.church().isOpen(); }},
        {26, [&] { return proxies.pub().isOpen(); }},
        // The gate asks the player's standing first: this player's rank is too low for it.
        {41, [&] { return refused("TownGateRankTooLowDialog"); }},
        {43, [&] { return proxies.tower().building() != nullptr; }},
        {33, [&] { return proxies.cartDepot().isOpen(); }},
        // The cart-train depot: the fleet list, to open on its cart trains.
        {31, [&] { return proxies.convoy().isFleetListOpen() && proxies.trekList().takeDepotPage(); }},
    };
    for (const Case& c : cases) {
        auto building = Core::makeRef<Database::Building>();
        building->type = c.type;
        // The building is linked to the town but not entered in its list; the proxies learn the
        // town from the building.
        building->town = town;
        under([&](UiProxyTownInfo& hovered) { hovered.setHoveredBuilding(building.get()); });
        info().click(1);
        EXPECT_FALSE(c.opened()) << int(c.type) << ": a right click opens nothing";
        info().click(0);
        EXPECT_TRUE(c.opened()) << int(c.type);
        // The link is cut by hand, since a proxy may go on holding the building after this round,
        // as the tower's does.
        building->town = nullptr;
    }
    auto nothing = Core::makeRef<Database::Building>();
    // A type without a screen: the click must pass without a call.
    nothing->type = 19;
    nothing->town = town;
    under([&](UiProxyTownInfo& hovered) { hovered.setHoveredBuilding(nothing.get()); });
    services.clear();
    info().click(0);
    EXPECT_TRUE(services.calls().empty());
    nothing->town = nullptr;
    observation().observeTown(nullptr);
}

TEST_F(TownInfoTest, ARightClickOnAConvoyWithASelectedShipMovesTheShipThere)
{
    inView(Client::ViewMgr::kTown);
    // A ship of the player's convoy moves into his other convoy lying in the same town.
    auto ship = Core::makeRef<Database::Ship>();
    // The ship, its convoy and the target must fit together for a transfer: both convoys belong to
    // the player and lie in the same town. The second convoy has no owner by default, so it gets
    // one here.
    ship->setConvoy(convoy.get());
    convoy->setLocation(town.get());
    other->initialize(player.get(), nullptr, 0);
    other->setLocation(town.get());
    observation().observeShip(ship.get());
    under([&](UiProxyTownInfo& hovered) { hovered.setHoveredConvoy(other.get()); });
    info().click(1);
    EXPECT_EQ(queued<Client::ActionShipTransfer>(), 1u);
    // The ship leaves its convoy before the local reference ends. It is still the selected ship,
    // which the left click below must change.
    ship->setConvoy(nullptr);

    services.clear();
    // The same convoy is still under the cursor; the left button selects it and drops the ship
    // from the selection.
    info().click(0);
    EXPECT_EQ(observation().convoy(), other.get()) << "a left click selects the convoy";
    EXPECT_EQ(observation().ship(), nullptr);
}

TEST_F(TownInfoTest, TheWheelTurnsTheBuildingBeingPlacedElseZoomsTheCamera)
{
    inView(Client::ViewMgr::kTown);
    info().wheel(3);
    // The camera gets the wheel's steps with the sign turned round.
    EXPECT_EQ(view->commands, (std::vector<std::pair<std::uint32_t, std::int32_t>>{{13, -3}}));
    client.state.pushState(Client::StateMgr::kTown);
    client.state.switchState();
    client.proxies.construction().setOpen(true);
    ASSERT_TRUE(client.proxies.construction().isOpen());
    info().wheel(5);
    // Five steps turn the building by 0.5, a tenth per step.
    EXPECT_FLOAT_EQ(client.proxies.construction().rotation(), 0.5f);
    info().wheel(-40);
    // Forty steps back would be -4; the limit makes it -1, and 0.5 - 1 is -0.5.
    EXPECT_FLOAT_EQ(client.proxies.construction().rotation(), -0.5f) << "a turn of at most 1 each";
    // Still the one command from before: while a building is being placed, the wheel does not
    // reach the camera.
    EXPECT_EQ(view->commands.size(), 1u);
    client.proxies.construction().setOpen(false);
}

TEST_F(TownInfoTest, AGroupTalksOnlyWhileItsTownHasTheGroup)
{
    inView(Client::ViewMgr::kTown);
    observation().observeTown(town.get());
    town->townBattle = Core::makeRef<Database::TownBattle>();
    // Three groups, of which the last is given members; its index 2 is the one asked for below.
    town->townBattle->soldiers().resize(3);
    town->townBattle->soldiers()[2].hitPoints = 1.0f;
    auto citizen = Core::makeRef<Client::CitizenBase>();
    info().showCitizenTalk(citizen.get());
    info().showGroupTalk(2);
    EXPECT_EQ(info().groupTalk(), 2);
    EXPECT_EQ(info().talkCitizen(), nullptr) << "a group's bubble replaces a citizen's";
    EXPECT_EQ(info().talkText().substr(0, 21), u"ID_TT_CITIZEN_TALK_38");
    Render::Vector4 screen{};
    EXPECT_EQ(info().talkAnchor(screen), 3) << "the group index + 1";
    // The group loses its members while its bubble is up, so the anchor has to look at the battle
    // again and cannot rely on the check made when the bubble was shown.
    town->townBattle->soldiers()[2].hitPoints = 0.0f;
    EXPECT_EQ(info().talkAnchor(screen), 0) << "a group without members shows nothing";
    EXPECT_EQ(info().groupTalk(), UiProxyTownInfo::kNoGroupTalk);

    town->townBattle->soldiers().resize(5);
    info().showGroupTalk(4);
    EXPECT_EQ(info().talkText().substr(0, 21), u"ID_TT_CITIZEN_TALK_39");
    // One past the last of five groups. The call is refused, and it ends the bubble of group 4 as
    // well.
    info().showGroupTalk(5);
    EXPECT_EQ(info().groupTalk(), UiProxyTownInfo::kNoGroupTalk);
    town->townBattle = nullptr;
}

TEST_F(TownInfoTest, InTheSeaBattleThePointerAimsOrTargets)
{
    inView(Client::ViewMgr::kSeaBattle);
    Client::UiProxySeaBattle& battle = client.proxies.seaBattle();
    auto ship = Core::makeRef<Database::SeaBattleShip>();
    // Counts the picks, which tells whether a pointer move went to the view or was taken as
    // aiming.
    int picks = 0;
    under([&](UiProxyTownInfo& hovered) {
        ++picks;
        hovered.setHoveredBattleShip(ship.get());
    });
    info().setPickPosition(1.0f, 0.0f, 2.0f, 0.0f);
    EXPECT_EQ(picks, 1) << "not aiming: the view picks what the sea-battle proxy hovers";
    // From here on a pointer move sets the aim point and leaves the view alone, until release ends
    // the aiming.
    info().setAiming(true);
    info().setPickPosition(3.0f, 0.0f, 4.0f, 0.0f);
    EXPECT_EQ(picks, 1) << "aiming: no pick";
    EXPECT_EQ(battle.aimPoint().x, 3.0f) << "aiming: the pick position is the aim point";
    EXPECT_EQ(battle.aimPoint().z, 4.0f);
    EXPECT_TRUE(services.calls().empty());

    // A left click on a ship that is not the player's clears the selected battle ship.
    auto selected = Core::makeRef<Database::SeaBattleShip>();
    client.state.selectBattleShip(selected.get());
    // Aiming has to end before the click, so that the click picks the ship under the pointer
    // again.
    info().release();
    EXPECT_FALSE(info().isAiming());
    info().click(0);
    EXPECT_EQ(observation().seaBattleShip(), nullptr);

    // A click without a ship under the pointer moves the selected ship to the picked position.
    client.state.selectBattleShip(selected.get());
    client.requests.clear();
    under([&](UiProxyTownInfo&) {});
    info().click(1);
    EXPECT_EQ(queued<Client::ActionSeaBattleShipTarget>(), 1u);
    // The state lets go of the ship before the test's own reference ends.
    client.state.selectBattleShip(nullptr);
}

TEST_F(TownInfoTest, TheCartStationSelectsItsTownWhereThePlayerHasCarts)
{
    inView(Client::ViewMgr::kTown);
    auto data = Core::makeRef<Database::PlayerData>();
    player->playerData = data;
    town->index = 2;
    auto station = Core::makeRef<Database::Building>();
    station->type = 32;
    station->town = town;
    // The station stays under the cursor for all three clicks; between the first two, only the
    // player's carts change.
    under([&](UiProxyTownInfo& hovered) { hovered.setHoveredBuilding(station.get()); });
    info().click(0);
    EXPECT_EQ(observation().mapTown(), nullptr) << "no carts in the town";
    data->setCartCount(1, 2);
    info().click(0);
    EXPECT_EQ(observation().mapTown(), town.get());
    info().click(1);
    // The right button would send a cart train to the station's town, so without a selected one it
    // must do nothing.
    EXPECT_TRUE(services.calls().empty()) << "no selected cart train to send there";
    // Undoes the links made by hand, from the station to the town and from the player to his data,
    // before the locals go.
    station->town = nullptr;
    player->playerData = nullptr;
}

} // namespace
