// The icons of the player's own buildings: a sign on each building whose site is still open (21
// while it waits for goods, 43 otherwise) outside the ownership view, and the ownership sign 33
// on every own building in it; other traders' buildings carry none. The town's key buildings
// (town hall, tavern, guild, builder, shipyard, cart depot, gates, the player's office) carry the
// icons of the town's state and the player's missions in their slots. The registry's icon
// operations are recorded.
#include "client/View/Helper/BuildingIconMgr.h"
#include "client/View/Object/BuildingComponent.h"
#include "client/View/Object/ObjectDecorations.h"
#include "components/Container.h"
#include "components/Object.h"
#include "core/MT19937.h"
#include "core/Messaging/MessageCentral.h"
#include "core/StringDatabase.h"
#include "database/TownMap/Building.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Fleet/ShipYard.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Trade/TradeContainer.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Traders/Guild.h"
#include "database/Traders/GuildMember.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/MissionData.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Client::BuildingIconMgr;

// The icon operations as "+id:icon@place" and "-id:icon".
class RecordingIcons final : public BuildingIconMgr {
public:
    std::vector<std::string> calls;
    // Null in the plain fixture; TownIconTest points it at its own rules and clears it again
    // before they go.
    const Shared::DataMgr* data = nullptr;

protected:
    const Shared::DataMgr* rules() const override { return data; }
    void attachIcon(Components::Object* object, std::int32_t icon, std::uint8_t place) override
    {
        ASSERT_NE(icon, kNoIcon) << "the empty icon is never attached";
        calls.push_back("+" + std::to_string(object->id()) + ":" + std::to_string(icon) + "@" +
                        std::to_string(place));
    }
    void detachIcon(Components::Object* object, std::int32_t icon) override
    {
        // Recorded whether or not the icon was attached before, which is why an expected list can
        // hold a detach of 21 beside one of 43 though the site wore just one of them.
        calls.push_back("-" + std::to_string(object->id()) + ":" + std::to_string(icon));
    }
};

// How a building's site stands.
enum class Site { None, Open, WaitingForGoods, Closed };

// Both traders have an office in the same town, so a building's office is what tells the player's
// buildings from the other trader's. The icons are bound for the player, here without a registry.
class BuildingIconMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        town = Core::makeRef<Database::Town>();
        player = Core::makeRef<Database::Trader>();
        other = Core::makeRef<Database::Trader>();
        office = Core::makeRef<Database::Office>();
        office->town = town;
        player->offices.push_back(office);
        otherOffice = Core::makeRef<Database::Office>();
        otherOffice->town = town;
        other->offices.push_back(otherOffice);
        m_strings = std::make_unique<TestSupport::ReplacedInstance<Core::StringDatabase>>(
            Core::makeRef<Core::StringDatabase>().get());
        m_central = std::make_unique<TestSupport::ReplacedInstance<Core::MessageCentral>>(
            Core::makeRef<Core::MessageCentral>().get());
        container = Core::makeRef<Components::Container>();
        icons.bind(player.get(), nullptr, nullptr, town.get());
    }
    void TearDown() override
    {
        // The manager lets go of its objects first, then the objects go, then the buildings their
        // components were made from. The replaced instances come after them, so that they outlast
        // what was made while they were in place.
        icons.reset();
        container->clear();
        container.reset();
        buildings.clear();
        m_central.reset();
        m_strings.reset();
        player->offices.clear();
        other->offices.clear();
    }

    // A building of the type and office with its object (id) and its logic component.
    Components::Object* add(std::uint32_t id, std::uint8_t type, Database::Office* owner, Site site)
    {
        // The building gets its type, office and site before addBuilding, because the manager
        // chooses the signs at that moment from what it finds.
        auto building = Core::makeRef<Database::Building>();
        building->type = type;
        building->office = owner;
        if (site != Site::None) {
            building->construction = Database::BuildingConstruction::create();
            // 1 marks the site as waiting for goods (sign 21), 0 as plainly open (sign 43).
            building->construction->applyActive(site == Site::WaitingForGoods ? 1 : 0);
            if (site == Site::Closed) {
                // The construction stays in place; the building's own state alone has to keep the
                // site sign away.
                building->setState(1);
            }
        }
        Components::Object* object = container->create(id);
        object->addInterface(Core::makeRef<Client::BuildingComponent>(building.get(), nullptr).get());
        buildings.push_back(building);
        // The true asks for a refresh, so an own waiting site also reaches the builder's icon at
        // once; the gate test passes false.
        icons.addBuilding(building.get(), object, true);
        return object;
    }

    Core::RefPtr<Database::Town> town;
    Core::RefPtr<Database::Trader> player;
    Core::RefPtr<Database::Trader> other;
    Core::RefPtr<Database::Office> office;
    Core::RefPtr<Database::Office> otherOffice;
    Core::RefPtr<Components::Container> container;
    std::vector<Core::RefPtr<Database::Building>> buildings;
    RecordingIcons icons;
    std::unique_ptr<TestSupport::ReplacedInstance<Core::StringDatabase>> m_strings;
    std::unique_ptr<TestSupport::ReplacedInstance<Core::MessageCentral>> m_central;
};

// Each case takes one building through creation, entry, a repeated entry and leaving. The object
// id is 1 every time, which is free again once the container is cleared at the end of the loop.
TEST_F(BuildingIconMgrTest, OwnBuildingsCarryTheirSiteSignOutsideAndTheOwnershipSignInsideTheView)
{
    struct Case {
        const char* name;
        std::uint8_t type;
        bool own;
        Site site;
        std::vector<std::string> outside; // on creation, and again on leaving the ownership view
        std::vector<std::string> inside;  // on entering the ownership view
        // Whether ownBuildings keeps it: in these cases just the player's sites that are still
        // open, not his finished or closed ones.
        bool listedAsOwn;
    };
    // Entering the view takes both site signs off a listed building without asking which it wears.
    // A finished own building is not listed and so only gains 33. Type 36 gains 33 too although
    // its office is the other trader's: there the type decides, not the office.
    const Case cases[] = {
        {"a finished building", 5, true, Site::None, {}, {"+1:33@0"}, false},
        {"an open site", 5, true, Site::Open, {"+1:43@0"}, {"-1:21", "-1:43", "+1:33@0"}, true},
        {"a site waiting for goods", 12, true, Site::WaitingForGoods, {"+1:21@0"}, {"-1:21", "-1:43", "+1:33@0"},
         true},
        {"a site whose own state is set", 0, true, Site::Closed, {}, {"+1:33@0"}, false},
        {"a type-49 site", 49, true, Site::Open, {"+1:43@0"}, {"-1:21", "-1:43", "+1:33@0"}, true},
        {"another trader's site", 5, false, Site::Open, {}, {}, false},
        {"a public building of type 36", 36, false, Site::None, {}, {"+1:33@0"}, false},
        {"a public building of type 23", 23, false, Site::Open, {}, {}, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Binding again empties the manager's lists; without it the second open site would be
        // counted beside the first and the size check of 1 would fail.
        icons.bind(player.get(), nullptr, nullptr, town.get());
        icons.calls.clear();
        add(1, each.type, each.own ? office.get() : otherOffice.get(), each.site);
        EXPECT_EQ(icons.calls, each.outside);
        EXPECT_EQ(icons.ownBuildings().size(), each.listedAsOwn ? 1u : 0u);

        icons.calls.clear();
        icons.setOwnView(true);
        EXPECT_EQ(icons.calls, each.inside);
        icons.calls.clear();
        icons.setOwnView(true);
        EXPECT_TRUE(icons.calls.empty()) << "an unchanged flag changes nothing";

        icons.calls.clear();
        icons.setOwnView(false);
        // Sign 33 goes first, then the building is signed as on creation: an open site gives -1:33
        // and +1:43@0, a finished one just -1:33, another trader's nothing.
        std::vector<std::string> leaving;
        if (!each.inside.empty()) {
            leaving.push_back("-1:33");
        }
        leaving.insert(leaving.end(), each.outside.begin(), each.outside.end());
        EXPECT_EQ(icons.calls, leaving);
        container->clear();
    }
}

TEST_F(BuildingIconMgrTest, BuildingsMadeInTheOwnershipViewAndRemovedBuildingsDropTheirSigns)
{
    // The view is entered before anything exists, so the open site gets 33 straight away and not
    // 43. Type 37 has no office at all and is signed all the same.
    icons.setOwnView(true);
    icons.calls.clear();
    add(1, 5, office.get(), Site::Open);
    add(2, 5, office.get(), Site::None);
    add(3, 37, nullptr, Site::None);
    EXPECT_EQ(icons.calls, (std::vector<std::string>{"+1:33@0", "+2:33@0", "+3:33@0"}));
    ASSERT_EQ(icons.ownViewList().size(), 3u);

    icons.calls.clear();
    // The open site is still listed as own and loses all three signs, worn or not; type 37 was
    // only in the view's list and loses just 33.
    icons.removeBuilding(buildings[0].get(), 1);
    icons.removeBuilding(buildings[2].get(), 3);
    EXPECT_EQ(icons.calls, (std::vector<std::string>{"-1:21", "-1:43", "-1:33", "-3:33"}));
    ASSERT_EQ(icons.ownViewList().size(), 1u);
    EXPECT_EQ(icons.ownViewList().front()->id(), 2u);
    EXPECT_TRUE(icons.ownBuildings().empty());

    // Leaving the view signs only what is still there; a reset forgets everything.
    icons.calls.clear();
    icons.setOwnView(false);
    EXPECT_EQ(icons.calls, (std::vector<std::string>{"-2:33"}));
    icons.reset();
    EXPECT_TRUE(icons.ownViewList().empty());
    icons.calls.clear();
    // Object 2 still stands in the container, but after the reset the manager no longer knows it.
    icons.setOwnView(true);
    EXPECT_TRUE(icons.calls.empty());
}

// A registry that is only there: the recorded icon operations stand for its own.
class PresentRegistry final : public Client::ObjectDecorations {
public:
    Client::ClientData* client() const override { return nullptr; }
    Core::MT19937& random() override { return m_random; }
    std::uint32_t takeAttachmentId() override { return 0; }

protected:
    // The recorder overrides attaching and detaching, so nothing has to be created here and empty
    // answers are enough.
    Components::Container* decorationContainer() override { return nullptr; }
    Components::Object* createFromAsset(std::uint32_t, Components::Asset*, Client::LogicInterface*, std::uint32_t,
                                        const float*) override
    {
        return nullptr;
    }

private:
    Core::MT19937 m_random{5489};
};

// The key buildings of a town in a world with the player's missions and the rules' mission kinds.
class TownIconTest : public BuildingIconMgrTest {
protected:
    // This index goes into the town condition of an offered mission; one made for index 8 belongs
    // to another town and must not count.
    static constexpr std::uint32_t kTownIndex = 7;

    void SetUp() override
    {
        BuildingIconMgrTest::SetUp();
        town->index = kTownIndex;
        world = Core::makeRef<Database::World>();
        town->dataPart = Core::makeRef<Database::HideoutData>();
        town->dataPart->world = world;
        town->setMarket(Core::makeRef<Database::TradeContainer>().get());
        data = Core::makeRef<Shared::DataMgr>();
        // The number is the mission's category, and a building counts those of its own: 0 for the
        // tavern, 1 for the town hall, 2 for the guild, 3 for the gates. KM00 and KM01 share 0,
        // yet the tavern tells them apart by the hash of the name.
        for (const auto& [name, place] : std::vector<std::pair<const char*, std::uint32_t>>{
                 {"KM00", 0}, {"KM01", 0}, {"TM01", 1}, {"GM01", 2}, {"SM01", 3}}) {
            Shared::MissionData kind;
            kind.name = name;
            kind.category = place;
            data->missions.push_back(kind);
        }
        // The index is built from the list, so this has to follow the last kind added; a mission
        // is assigned the hash of its kind's name and is matched to the kind through it.
        data->rebuildMissionIndex();
        icons.data = data.get();
        icons.bind(player.get(), nullptr, &present, town.get());
    }
    void TearDown() override
    {
        // The missions release the trader they were given before the list drops them. The town
        // then gives up its way to the world, the data part, before the world itself is dropped.
        for (const auto& mission : world->missionBlock().missions) {
            mission->releaseReferences();
        }
        world->missionBlock().missions.clear();
        town->dataPart.reset();
        town->setMarket(nullptr);
        icons.data = nullptr;
        BuildingIconMgrTest::TearDown();
        world.reset();
        data.reset();
    }

    // A mission of the kind for the player (or the trader), valid for this town unless another's
    // index is given.
    Database::Mission& offer(const char* kind, std::uint32_t state, Database::Trader* trader = nullptr,
                             std::uint32_t townIndex = kTownIndex)
    {
        // State 0 is a mission on offer, 1 one already taken. The world's list keeps the returned
        // mission alive until clearMissions or TearDown.
        auto mission = Core::makeRef<Database::Mission>();
        Database::MissionObjects objects;
        objects.townCondition = Database::TownCondition::make(Database::TownCondition::kTownIndex, townIndex);
        mission->assign(Shared::MissionData::hashName(kind), trader != nullptr ? trader : player.get(), nullptr,
                        state, objects);
        world->missionBlock().missions.push_back(mission);
        return *mission;
    }
    void clearMissions()
    {
        for (const auto& mission : world->missionBlock().missions) {
            mission->releaseReferences();
        }
        world->missionBlock().missions.clear();
    }
    std::vector<std::string> run(BuildingIconMgr::Rule rule)
    {
        // The log is emptied first, so an empty answer means that the rule changed nothing, not
        // that the slots are empty.
        icons.calls.clear();
        icons.applyRule(rule);
        return icons.calls;
    }

    PresentRegistry present;
    Core::RefPtr<Database::World> world;
    Core::RefPtr<Shared::DataMgr> data;
};

TEST_F(TownIconTest, TheTownHallShowsTheFirstThreeOfItsStatesInTheirOrder)
{
    using Rule = BuildingIconMgr::Rule;
    add(10, Database::BuildingType::kTownHall, nullptr, Site::None);
    struct Case {
        const char* name;
        std::uint32_t status;
        std::uint32_t flagsB;
        std::uint32_t wealth;
        std::uint8_t eventByte;
        bool mission;
        std::vector<std::int32_t> icons;
    };
    // Slots fill in a fixed order and the rest is dropped: with all the flags set the first three
    // are 4, 23 and 27, and 47 marks an empty slot. The two rows with rats share bit 2 and icon
    // 39, which comes last in both. With the ice shown, a wealth of 6 adds no 29: the top level
    // stands in for the ice and not beside it, once bit 4 of flagsB hides the ice.
    const Case cases[] = {
        {"nothing", 0, 0, 4, 0, false, {47, 47, 47}},
        {"a mission", 0, 0, 4, 0, true, {23, 47, 47}},
        {"all of it", 0xFFFF, 0, 4, 1, true, {4, 23, 27}},
        {"rats, fire and an event", (1u << 2) | (1u << 3), 0, 4, 1, false, {34, 36, 39}},
        {"ice shown", 1u << 9, 0, 6, 0, false, {28, 47, 47}},
        {"ice hidden: the top level instead", 1u << 9, 1u << 4, 6, 0, false, {29, 47, 47}},
        {"ice hidden, the university", (1u << 9) | (1u << 10), 1u << 4, 4, 0, false, {30, 47, 47}},
        {"famine, status, rats", (1u << 0) | (1u << 8) | (1u << 2), 0, 4, 0, false, {31, 37, 39}},
        {"only missions taken, another's or another town's", 0, 0, 4, 0, false, {47, 47, 47}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The town and its slots carry over from case to case, so all inputs are written anew, and
        // the check reads the icons in the slots instead of the recorded calls, which depend on
        // the case before.
        town->status.flagWord = c.status;
        town->setFlagsB(c.flagsB);
        town->setWealth(c.wealth);
        town->setByteB(c.eventByte);
        clearMissions();
        if (c.mission) {
            offer("TM01", 0);
        }
        if (std::string(c.name) == "only missions taken, another's or another town's") {
            offer("TM01", 1);
            offer("TM01", 0, other.get());
            offer("TM01", 0, nullptr, kTownIndex + 1);
        }
        run(Rule::TownHall);
        EXPECT_EQ((std::vector<std::int32_t>{icons.icon(Rule::TownHall, 0), icons.icon(Rule::TownHall, 1),
                                             icons.icon(Rule::TownHall, 2)}),
                  c.icons);
    }
}

TEST_F(TownIconTest, ASlotThatChangesDetachesOnlyWhatGoesAndAttachesOnlyWhatComes)
{
    using Rule = BuildingIconMgr::Rule;
    add(10, Database::BuildingType::kTownHall, nullptr, Site::None);
    offer("TM01", 0);
    EXPECT_EQ(run(Rule::TownHall), (std::vector<std::string>{"+10:23@0"}));
    EXPECT_TRUE(run(Rule::TownHall).empty()) << "nothing changed";

    town->status.flagWord = 1u << 14; // the plague goes first and moves the mission on
    // Icon 4 takes slot 0 and 23 moves to slot 1. The detach has to come first: it names an icon
    // but no place, so after the move it could hit the 23 just attached.
    EXPECT_EQ(run(Rule::TownHall), (std::vector<std::string>{"-10:23", "+10:4@0", "+10:23@1"}));

    town->status.flagWord = 0;
    clearMissions();
    EXPECT_EQ(run(Rule::TownHall), (std::vector<std::string>{"-10:4", "-10:23"})) << "to no icon: nothing attached";

    // A removed town hall takes its icons along and starts afresh.
    offer("TM01", 0);
    run(Rule::TownHall);
    icons.calls.clear();
    icons.removeBuilding(buildings[0].get(), 10);
    EXPECT_EQ(icons.calls, (std::vector<std::string>{"-10:23"}));
    EXPECT_TRUE(run(Rule::TownHall).empty());
    add(12, Database::BuildingType::kTownHall, nullptr, Site::None);
    // The new hall gets 23 as a fresh attach; had the slot still remembered 23 from the old one,
    // the rule would have seen no change. Adding a town hall does not run this rule by itself, or
    // the icon would already be in place.
    EXPECT_EQ(run(Rule::TownHall), (std::vector<std::string>{"+12:23@0"}));
}

TEST_F(TownIconTest, TheTavernShowsItsOwnMissionIconWhileAKm00MissionIsOffered)
{
    using Rule = BuildingIconMgr::Rule;
    add(20, Database::BuildingType::kTownTavern, nullptr, Site::None);
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::uint32_t>> missions;
        std::int32_t icon;
    };
    // An offer in the tavern's category gives 23, and a KM00 beside it turns that into 16 whether
    // the KM00 is itself offered or taken. A taken KM00 alone gives nothing, because an offer is
    // needed first.
    const Case cases[] = {
        {"no mission", {}, 47},
        {"a tavern mission offered", {{"KM01", 0}}, 23},
        {"and a KM00 one", {{"KM01", 0}, {"KM00", 0}}, 16},
        {"a KM00 taken beside one offered", {{"KM01", 0}, {"KM00", 1}}, 16},
        {"a KM00 alone, taken: nothing offered", {{"KM00", 1}}, 47},
        {"only a guild mission", {{"GM01", 0}}, 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearMissions();
        for (const auto& [kind, state] : c.missions) {
            offer(kind, state);
        }
        run(Rule::GatesAndType26);
        // Slot 0 of this rule belongs to the gates, slot 1 to the tavern.
        EXPECT_EQ(icons.icon(Rule::GatesAndType26, 1), c.icon);
    }
    EXPECT_EQ(BuildingIconMgr::missionHash(), Shared::MissionData::hashName("KM00"));

    // A tavern still being built carries none.
    icons.bind(player.get(), nullptr, &present, town.get());
    add(22, Database::BuildingType::kTownTavern, nullptr, Site::Open);
    offer("KM01", 0);
    EXPECT_TRUE(run(Rule::GatesAndType26).empty());
}

TEST_F(TownIconTest, TheBuilderAsksForGoodsForWaitingSitesAndForTheWallStillToBuild)
{
    using Rule = BuildingIconMgr::Rule;
    Shared::CostRecord wall;
    // One piece of wall costs 5 of good 1, 2 of good 7 and 9 of good 25. The test never stocks
    // good 25, and the case with goods enough still shows no sign, so the rule does not ask for
    // it.
    wall.goods = {1, 7, 25, Database::kNoGood};
    wall.amounts = {5, 2, 9, 0};
    data->tradeSystem.buildingCosts[Database::BuildingType::kDefenseWall - Database::BuildingType::kProductionCount] =
        wall;
    add(30, Database::BuildingType::kTownBuilder, nullptr, Site::None);
    struct Case {
        const char* name;
        bool siteWaiting;
        std::uint16_t wallWork;
        std::uint32_t bricks;
        std::uint32_t salt;
        std::int32_t icon;
    };
    // Ten units of wall work make a piece, rounded down: 30 is three pieces and needs 3 * 5 = 15
    // bricks and 3 * 2 = 6 salt, so 14 or 5 falls short, while 9 is no piece and needs nothing. A
    // waiting site gives the sign by itself, with no wall work at all.
    const Case cases[] = {
        {"nothing to build", false, 0, 0, 0, 47},
        {"a site waiting for goods", true, 0, 0, 0, 21},
        {"three pieces, goods enough", false, 30, 15, 6, 47},
        {"three pieces, bricks short", false, 30, 14, 6, 21},
        {"three pieces, salt short", false, 30, 15, 5, 21},
        {"less than a piece", false, 9, 0, 0, 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        town->constructions.clear();
        if (c.siteWaiting) {
            auto site = Database::BuildingConstruction::create();
            site->applyActive(1);
            town->constructions.push_back(site);
        }
        town->setWallWork(c.wallWork);
        town->market()->setGoods(1, c.bricks, -1.0f);
        town->market()->setGoods(7, c.salt, -1.0f);
        run(Rule::Type29);
        EXPECT_EQ(icons.icon(Rule::Type29), c.icon);
    }
    // Brings the builder back to no icon, so that its sign recorded below can only come from the
    // shop.
    town->constructions.clear();
    town->setWallWork(0);
    run(Rule::Type29);

    // An own building whose site waits, made with a refresh, shows at the builder at once; its
    // removal runs the rule again.
    icons.calls.clear();
    // The helper puts the site on the building alone and not in the town's constructions, so the
    // builder's 21 comes from the building handed to the manager.
    Components::Object* shop = add(32, 5, office.get(), Site::WaitingForGoods);
    EXPECT_EQ(icons.calls, (std::vector<std::string>{"+32:21@0", "+30:21@0"}));
    town->constructions.clear();
    icons.calls.clear();
    icons.removeBuilding(buildings.back().get(), shop->id());
    // The shop's three signs are detached first, worn or not; then the builder's rule runs without
    // the shop and finds nothing waiting.
    EXPECT_EQ(icons.calls, (std::vector<std::string>{"-32:21", "-32:43", "-32:33", "-30:21"}));
}

TEST_F(TownIconTest, TheShipyardAndTheCartDepotShowTheirWork)
{
    using Rule = BuildingIconMgr::Rule;
    add(40, Database::BuildingType::kTownCartDepot, nullptr, Site::None);
    struct DepotCase {
        std::uint16_t carts;
        std::uint8_t usedSlots;
        std::int32_t icon;
    };
    // Without carts the used slots do not matter; with carts, 46 stands for no slot used and 22
    // for some used.
    for (const DepotCase& c : {DepotCase{0, 1, 47}, DepotCase{2, 0, 46}, DepotCase{2, 3, 22}}) {
        town->cartOrders.carts = c.carts;
        town->cartOrders.usedSlots = c.usedSlots;
        run(Rule::Type33);
        EXPECT_EQ(icons.icon(Rule::Type33), c.icon) << c.carts << " " << int(c.usedSlots);
    }
    add(42, Database::BuildingType::kTownShipyard, nullptr, Site::None);
    EXPECT_TRUE(run(Rule::Shipyard).empty()) << "a town without its yard record";
    const auto yard = Core::makeRef<Database::ShipYard>();
    town->shipYard = yard;
    EXPECT_TRUE(run(Rule::Shipyard).empty()) << "no ship on the stocks";
    yard->addOrder(nullptr, 1, 0, 3);
    EXPECT_EQ(run(Rule::Shipyard), (std::vector<std::string>{"+42:42@0"}));
    yard->setMissingGoods(0x4);
    EXPECT_EQ(run(Rule::Shipyard), (std::vector<std::string>{"-42:42", "+42:22@0"}));
    // A construction on the yard's own building outranks the rest: the order and the missing goods
    // are still there, yet the icon goes.
    buildings.back()->construction = Database::BuildingConstruction::create();
    EXPECT_EQ(run(Rule::Shipyard), (std::vector<std::string>{"-42:22"})) << "a yard being built shows nothing";
    buildings.back()->construction.reset();
    yard->releaseAll();
    town->shipYard.reset();
}

TEST_F(TownIconTest, TheGatesOfTheRingsShareTheSovereignsMissionIconWhileThePlayerMayStand)
{
    using Rule = BuildingIconMgr::Rule;
    // Three gates on the rings' roads and one on a road of no ring.
    std::uint32_t id = 50;
    // Road types 2, 19 and 4 belong to the rings and 7 to none, so gates 50, 52 and 54 must show
    // the icon and 56 appears in no expected list.
    for (const std::uint32_t roadType : {2u, 19u, 4u, 7u}) {
        const Database::Vector2 points[] = {{0.0f, 0.0f}, {10.0f, 0.0f}};
        const std::uint16_t road = town->map.roads().addSegment(roadType, points);
        add(id, Database::BuildingType::kDefenseGate, nullptr, Site::None);
        buildings.back()->road = static_cast<std::int16_t>(road);
        buildings.back()->town = town;
        icons.removeBuilding(buildings.back().get(), id); // made again now that it stands on its road
        icons.addBuilding(buildings.back().get(), container->find(id), false);
        id += 2;
    }
    offer("SM01", 0);
    EXPECT_TRUE(run(Rule::GatesAndType26).empty()) << "a rank too low to stand";

    // The rank is the one thing changed between the two runs: the offer was there before, and the
    // base SetUp already gave the player an office in this town.
    player->setRank(6); // with an office here and no standing yet: may try
    EXPECT_EQ(run(Rule::GatesAndType26), (std::vector<std::string>{"+50:23@0", "+52:23@0", "+54:23@0"}));
    clearMissions();
    EXPECT_EQ(run(Rule::GatesAndType26), (std::vector<std::string>{"-50:23", "-52:23", "-54:23"}));
    for (const auto& building : buildings) {
        building->town.reset();
    }
}

TEST_F(TownIconTest, ThePlayersOfficeCarriesTheOwnershipSignInTheOwnershipView)
{
    // Both offices are of the same type and differ just in their trader; the other trader's has to
    // stay out of both lists.
    add(60, Database::BuildingType::kTraderOffice, office.get(), Site::None);
    add(62, Database::BuildingType::kTraderOffice, otherOffice.get(), Site::None);
    icons.calls.clear();
    icons.setOwnView(true);
    EXPECT_EQ(icons.calls, (std::vector<std::string>{"+60:33@0"}));
    icons.calls.clear();
    icons.setOwnView(false);
    EXPECT_EQ(icons.calls, (std::vector<std::string>{"-60:33"}));
}

TEST_F(TownIconTest, TheGuildShowsItsMissionUntilOneIsTakenAndTheElderMansWaitingTask)
{
    using Rule = BuildingIconMgr::Rule;
    add(70, Database::BuildingType::kTownGuild, nullptr, Site::None);
    // The test keeps its own reference beside the world's, so each case can set the stage of the
    // very task that the rule reads.
    const auto task = Core::makeRef<Database::EventWorldEldermanEvent>();
    world->worldEvents().emplace_back(task.get());
    struct Case {
        const char* name;
        std::vector<std::uint32_t> missionStates;
        bool member;
        bool elderMan;
        std::uint32_t taskStage;
        std::vector<std::int32_t> icons;
    };
    // One taken mission hides the offered one, unlike at the tavern. Icon 45 needs three things at
    // once: the player is a member, he is the elder man, and the task's stage is 0; the last three
    // rows each break one of them. A mission takes slot 0 first, which moves 45 to slot 1.
    const Case cases[] = {
        {"nothing", {}, false, false, 0, {47, 47}},
        {"a mission offered", {0}, false, false, 0, {23, 47}},
        {"one offered, one taken", {0, 1}, false, false, 0, {47, 47}},
        {"the elder man's task waiting", {}, true, true, 0, {45, 47}},
        {"and a mission: both", {0}, true, true, 0, {23, 45}},
        {"the task decided", {}, true, true, 2, {47, 47}},
        {"the elder man, no member", {}, false, true, 0, {47, 47}},
        {"a member, not the elder man", {}, true, false, 0, {47, 47}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearMissions();
        for (const std::uint32_t state : c.missionStates) {
            offer("GM01", state);
        }
        // A new guild for each case drops the membership of the case before.
        town->guild = Core::makeRef<Database::Guild>();
        if (c.member) {
            town->guild->getOrAddMember(player.get());
        }
        world->setSpecialRecord(c.elderMan ? player.get() : nullptr);
        task->stage = c.taskStage;
        run(Rule::Type27);
        EXPECT_EQ((std::vector<std::int32_t>{icons.icon(Rule::Type27, 0), icons.icon(Rule::Type27, 1)}), c.icons);
    }
    world->setSpecialRecord(nullptr);
    world->worldEvents().clear();
    town->guild.reset();
}

} // namespace
