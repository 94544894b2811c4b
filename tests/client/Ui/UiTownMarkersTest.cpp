// The town list's sea-map markers, fleet steps and counts, rank progress and the resident's
// texts, over a client whose state manager and send queue are real and whose simulation holds an
// authored world and rule tables; the names come from a small string table and name manager.
#include "NamedTexts.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/NameTexts.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Hideout.h"
#include "database/Traders/Guild.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Names/NameMgr.h"
#include "support/ProxyFixture.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using Client::StateMgr;
using Client::UiMapMarker;
using Client::UiProxyTownList;
using Client::UiTownMarker;

// The number of entries per family matters as much as the texts, because generated names take
// their seed modulo that count: three first names and two family names for region 1, four
// professions and three pirates. Adding an entry changes the expected names in the tests below.
// Town 1 has no text here, and rank 3 is the only rank with one.
const std::vector<l10ntest::Text> kTexts = {
    {"ID_GUI_TOWN_00", u"Lubeck"},
    {"ID_GUI_TOWN_02", u"Visby"},
    {"ID_GUI_PLAYER_RANK_03", u"Councillor"},
    {"ID_TYPE_UNKNOWN", u"?"},
    {"ID_NAME_PRENAME_RG1_0", u"Arne"},
    {"ID_NAME_PRENAME_RG1_1", u"Bodo"},
    {"ID_NAME_PRENAME_RG1_2", u"Claus"},
    {"ID_NAME_NAME_RG1_0", u"Dahl"},
    {"ID_NAME_NAME_RG1_1", u"Ebert"},
    {"ID_NAME_PROFESSION_0", u"Brewer"},
    {"ID_NAME_PROFESSION_1", u"Cooper"},
    {"ID_NAME_PROFESSION_2", u"Mason"},
    {"ID_NAME_PROFESSION_3", u"Tanner"},
    {"ID_NAME_PIRATE_0", u"Redbeard"},
    {"ID_NAME_PIRATE_1", u"Stoertebeker"},
    {"ID_NAME_PIRATE_2", u"Goedeke"},
};

using ClientTest::NamedTexts;

// Copies the characters out, so a result stays as it was when the same WideString is filled again,
// as the resident test does.
std::u16string textOf(const Core::WideString& text) { return std::u16string(text.view()); }

// Holds a world of three towns and two traders, trader 0 being the local player with his home in
// town 0. The helpers add convoys and cart trains with chosen ids, since the cycling and lookup
// tests depend on id order and not on the order of creation.
class TownMarkersTest : public ClientTest::ProxyFixture {
protected:
    TownMarkersTest()
    {
        client.names = texts.names();
        connectProxies();
        // Only two rows for three towns: town 2 is the case of a town that is in the list but has
        // no table data.
        rules->towns.resize(2);
        rules->towns[0].minimapX = 120;
        rules->towns[0].minimapY = 340;
        rules->towns[0].symbolPosition = {10.0f, 1.0f, 20.0f, 0.0f};
        rules->towns[1].symbolPosition = {30.0f, 2.0f, 40.0f, 0.0f};
        goTo(StateMgr::kTown); // entering a main state lets a simulation's world go: it comes after
        showWorld(world.get());
        observation().setLocalPlayer(&player());
        // Added in world order, so an index into the town list is also the index that town(i)
        // takes.
        for (const auto& town : world->towns()) {
            towns().addTown(town.get());
        }
    }
    void TearDown() override
    {
        // The movers were linked to m_anchor by hand, so they are taken out of the chain again
        // here, while the world that holds them and the anchor both still exist.
        for (Database::Mover* mover : m_linked) {
            mover->unlink();
        }
        ProxyFixture::TearDown();
    }

    UiProxyTownList& towns() { return client.proxies.townList(); }
    Database::Town& town(std::size_t i) { return *world->towns()[i]; }
    Database::Trader& player() { return *world->traders()[0]; }
    Database::Trader& other() { return *world->traders()[1]; }

    // Gives the owner a convoy lying in the given town, or at sea when the town is null. At sea
    // takes more than having no town: the mover is also linked into the sea-map chain.
    Database::Convoy& convoyOf(Database::Trader& owner, std::uint32_t id, Database::Town* in)
    {
        Database::Convoy& made = TestSupport::TestWorld::addConvoy(owner, in, {});
        made.setId(id);
        if (in == nullptr) {
            link(made.mover());
        }
        return made;
    }
    // The counterpart of convoyOf for cart trains, with null meaning on the road. The local ref
    // ends with the call, so the returned reference relies on the cart train being held elsewhere
    // after initialize.
    Database::Trek& trekOf(Database::Trader& owner, std::uint32_t id, Database::Town* in)
    {
        auto made = Core::makeRef<Database::Trek>();
        made->initialize(&owner, 0, in, nullptr, 0);
        made->setId(id);
        if (in == nullptr) {
            link(made->mover());
        }
        return *made;
    }
    // The mover stands on the sea map (or the road).
    void link(Database::Mover& mover)
    {
        // Each linked mover is remembered for TearDown; one linked without this record would stay
        // in the chain past the test.
        mover.linkBefore(m_anchor, 1);
        m_linked.push_back(&mover);
    }

    NamedTexts texts{kTexts};
    Database::SeaMapNode m_anchor;
    // Plain pointers that own nothing; they are used once more, in TearDown, before the world is
    // destroyed.
    std::vector<Database::Mover*> m_linked;
    // Towns 0 and 1 have rows in the town table, town 2 has none.
    Database::WorldOwner world = TestSupport::TestWorld()
                                     .town({.region = 1})
                                     .town({.region = 1})
                                     .town({.region = 1})
                                     .trader({.home = 0, .player = true})
                                     .trader({.home = 1})
                                     .build();
};

// A marker combines three sources: the town's row in the rules, the marker index of the world, and
// what the local player owns in the town. Each count gets an item of the other trader beside the
// player's own, to show that ownership is checked.
TEST_F(TownMarkersTest, TownMarkersCarryTheMarkerWordTheWantedGoodAndThePlayersFleet)
{
    Database::RowTable rows;
    // The index is grown to one entry per town before any marker word is written.
    world->markerIndex().grow(rows, 3);
    // The word holds size bits and icon bits together. 0x4000 gives size class 4 and no icon,
    // 0x0001 and 0x0400 give icons 0 and 10 after their bit numbers, and 0x8000 gives icon 11, the
    // number after 10, because the four bits between are the size bits.
    world->markerIndex().setMarker(0, 0x4000 | 0x0400 | 0x0001 | 0x8000);
    world->markerIndex().setMarker(1, 0x0800);
    // The wanted good is a separate byte per town. Towns 1 and 2 are left unset and are expected
    // to report 20.
    world->markerIndex().townBytes()[0] = 5;
    TestSupport::TestWorld::addOffice(player(), town(1));
    trekOf(player(), 7, &town(0));
    trekOf(player(), 8, &town(0));
    trekOf(other(), 9, &town(0));
    // Two ships are laid up in town 1, one for each trader, so a count of 2 below would mean the
    // owner was ignored.
    for (Database::Trader* owner : {&player(), &other()}) {
        auto ship = Core::makeRef<Database::Ship>();
        ship->setOwner(owner);
        town(1).dataPart->laidUpShips.push_back(ship);
    }

    // The list starts with a used entry, one marker with icon 3, so the test also shows that
    // building replaces old content and sizes the list to the towns.
    std::vector<UiTownMarker> markers(1);
    markers[0].icons = {3};
    towns().buildTownMarkers(markers);
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0].listIndex, 0);
    EXPECT_EQ(markers[0].sizeClass, 4);
    EXPECT_EQ(markers[0].nameKey, "ID_GUI_TOWN_00");
    EXPECT_EQ(markers[0].wantedGood, 5);
    EXPECT_EQ(markers[0].ownTreks, 2) << "the other trader's cart train is not counted";
    EXPECT_EQ(markers[0].icons, (std::vector<std::int32_t>{0, 10, 11}));
    EXPECT_EQ(markers[0].office, 0);
    EXPECT_EQ(markers[0].position, (std::array<float, 4>{10.0f, 1.0f, 20.0f, 0.0f})) << "no view: the table's place";
    EXPECT_EQ(markers[1].sizeClass, 1);
    EXPECT_EQ(markers[1].wantedGood, 20);
    EXPECT_EQ(markers[1].office, 1);
    EXPECT_EQ(markers[1].ownShips, 1);
    EXPECT_TRUE(markers[1].icons.empty());
    EXPECT_EQ(markers[2].listIndex, -1) << "no row in the town table: no marker data";
    EXPECT_EQ(markers[2].wantedGood, 20);
    EXPECT_TRUE(markers[2].nameKey.empty());

    // A refused fill must leave the marker as it was: one marker goes through all three refusals
    // and still has its initial list index of -1.
    UiTownMarker untouched;
    EXPECT_FALSE(towns().fillTownMarker(untouched, 3)) << "outside the list";
    EXPECT_FALSE(towns().fillTownMarker(untouched, -1));
    observation().setLocalPlayer(nullptr);
    EXPECT_FALSE(towns().fillTownMarker(untouched, 0)) << "no player";
    EXPECT_EQ(untouched.listIndex, -1);
}

// The size bits run from 0x0800 for class 1 to 0x4000 for class 4, and the highest one set
// decides. The lower ones need not be set: 0x7800 and 0x4000 both give 4. 0x07FF has every bit
// below the size bits and still gives 0.
TEST_F(TownMarkersTest, TheSizeClassIsTheHighestSizeBitOfTheMarker)
{
    Database::RowTable rows;
    world->markerIndex().grow(rows, 3);
    const std::pair<std::uint16_t, std::int32_t> cases[] = {
        {0x0000, 0}, {0x0800, 1}, {0x1800, 2}, {0x3800, 3}, {0x7800, 4}, {0x4000, 4}, {0x1000, 2}, {0x07FF, 0}};
    for (const auto& [word, sizeClass] : cases) {
        world->markerIndex().setMarker(0, word);
        UiTownMarker marker;
        ASSERT_TRUE(towns().fillTownMarker(marker, 0));
        EXPECT_EQ(marker.sizeClass, sizeClass) << std::hex << word;
    }
}

TEST_F(TownMarkersTest, KnownPiratesHideoutsAreMarkedWithTheirSiteAndName)
{
    // Sites 0 and 1 exist; site 9 in the table below lies outside on purpose.
    rules->hideoutSites = {{100, 200, ""}, {300, 400, ""}};
    struct Place {
        std::uint8_t site;
        float known;
        std::uint8_t kindByte;
        std::uint8_t nameSeed;
        std::uint32_t id;
    };
    const Place places[] = {
        {1, 1.0f, 0, 2, 41}, // known: a marker of kind 5 at site 1
        {0, 0.5f, 0, 0, 42}, // not known yet: no marker
        {0, 1.5f, 1, 4, 43}, // known, kind byte 1: kind 6
        {9, 1.0f, 0, 0, 44}, // known, but its site has no row: an empty marker
    };
    for (const Place& p : places) {
        auto hideout = Core::makeRef<Database::Hideout>();
        auto data = Core::makeRef<Database::HideoutData>();
        hideout->attachData(world.get(), p.site, data.get());
        hideout->setId(p.id);
        auto pirate = TestSupport::TestWorld::addTrader(*world, {.kind = 2}, nullptr);
        pirate->setOverallReputation(p.known);
        pirate->setByteI(p.kindByte);
        pirate->nameBytes.familyName = p.nameSeed;
        data->residentTrader = pirate;
        world->pirates().hideouts.push_back(hideout);
    }
    // A hideout without data or resident must be skipped without adding a marker, unlike one whose
    // site has no row, which adds an empty marker.
    world->pirates().hideouts.push_back(Core::makeRef<Database::Hideout>()); // nobody lives there
    for (const auto& hideout : world->pirates().hideouts) {
        // Lookup by id goes through the client's translation table, so the hideouts are registered
        // there. The uninhabited one has id 0 and is left out.
        if (hideout->id() != 0) {
            client.translation.add(hideout->id(), *hideout);
        }
    }

    std::vector<UiMapMarker> markers;
    towns().buildHideoutMarkers(markers);
    // Five hideouts give three markers: 42 is not known and the last has no resident. Hideout 44
    // keeps its place in the list, but its marker has id -1 and not 44.
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0].id, 41);
    EXPECT_EQ(markers[0].kind, UiMapMarker::kHideout);
    EXPECT_EQ(textOf(markers[0].name), u"Goedeke");
    EXPECT_EQ(markers[0].mapX, 300);
    EXPECT_EQ(markers[0].mapY, 400);
    // The map place becomes a position on the ground plane: x goes to the first component, y to
    // the third, and the height stays 0.
    EXPECT_EQ(markers[0].position, (std::array<float, 4>{300.0f, 0.0f, 400.0f, 0.0f}));
    EXPECT_EQ(markers[1].id, 43);
    EXPECT_EQ(markers[1].kind, UiMapMarker::kKnownHideout);
    EXPECT_EQ(textOf(markers[1].name), u"Stoertebeker") << "the seed taken modulo the three names";
    EXPECT_EQ(markers[2].id, -1) << "no row in the hideout table";
    EXPECT_EQ(markers[2].mapX, -1);

    UiMapMarker byId;
    EXPECT_TRUE(towns().fillHideoutMarkerById(byId, 43));
    EXPECT_EQ(byId.kind, UiMapMarker::kKnownHideout);
    EXPECT_EQ(byId.mapX, 100);
    UiMapMarker unknown;
    EXPECT_FALSE(towns().fillHideoutMarkerById(unknown, 45)) << "no such record";
    EXPECT_EQ(unknown.id, -1);
    // Emptied before the simulation is reset, so that the table does not keep records of a world
    // the client no longer shows.
    client.translation.clear();

    simulation.reset();
    towns().buildHideoutMarkers(markers);
    EXPECT_TRUE(markers.empty()) << "without a world the old markers go";
}

// Site markers carry the bitwise complement of the site number as id, so they are negative and
// can't be mistaken for an ordinary id: site 0 is -1 and site 2 is -3. Taking the complement again
// gives the site back, which is how a marker or a mission is found by id.
TEST_F(TownMarkersTest, SitesUnderResearchAreMarkedByTheirComplementAndOpenTheirMission)
{
    // Site 2 needs a row of its own for its map place; the fixture has rows for 0 and 1 only.
    rules->towns.resize(4);
    rules->towns[2].minimapX = 7;
    rules->towns[2].minimapY = 8;
    world->researchSites().setUnchecked(0);
    world->researchSites().setUnchecked(2);
    // Set as under research, yet it gets no marker: two markers are expected from three sites.
    world->researchSites().setUnchecked(254);

    std::vector<UiMapMarker> markers;
    towns().buildSiteMarkers(markers);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].id, -1);
    EXPECT_EQ(markers[0].kind, UiMapMarker::kSite);
    EXPECT_EQ(textOf(markers[0].name), u"Lubeck");
    EXPECT_EQ(markers[0].mapX, 120);
    EXPECT_EQ(markers[1].id, -3);
    EXPECT_EQ(textOf(markers[1].name), u"Visby");
    EXPECT_EQ(markers[1].mapY, 8);

    struct Case {
        std::int32_t id;
        bool accepted;
    };
    // -1 is site 0; no id of 0 or above names a site; 254 lies past the sites with missions.
    const Case cases[] = {{-1, true}, {-3, true}, {-2, false}, {0, false}, {2, false}, {~254, false}};
    for (const Case& c : cases) {
        UiMapMarker marker;
        EXPECT_EQ(towns().fillSiteMarkerById(marker, c.id), c.accepted) << c.id;
        EXPECT_EQ(marker.id, c.accepted ? c.id : -1) << c.id;
        // Dialogs opened by earlier cases stay in the list, so each case compares with the count
        // just before its own call.
        const std::size_t before = client.proxies.dialogList().entries().size();
        towns().openSiteMission(c.id);
        const auto& dialogs = client.proxies.dialogList().entries();
        ASSERT_EQ(dialogs.size(), before + (c.accepted ? 1 : 0)) << c.id;
        if (c.accepted) {
            EXPECT_EQ(dialogs.back()->kind, UiProxyTownList::kSiteMissionDialog);
            EXPECT_EQ(dialogs.back()->className, "VillageMissionDialog");
        }
    }

    world->setCampaignStage(2);
    towns().buildSiteMarkers(markers);
    EXPECT_TRUE(markers.empty()) << "a scenario hides the sites";
}

// The cycle is one ring: the player's convoys by rising id (10, 20, 30, 40), then his cart trains
// by rising id (5, 15, 25), then the convoys again. The moving and in-town steps pass over records
// that are repairing or on a route, while the "any" steps take them too. The foreign convoy 50
// never turns up.
TEST_F(TownMarkersTest, CyclingTheFleetStepsByIdThroughConvoysThenCartTrains)
{
    Database::Convoy& inTown = convoyOf(player(), 10, &town(0));
    Database::Convoy& atSea = convoyOf(player(), 20, nullptr);
    Database::Convoy& repairing = convoyOf(player(), 30, &town(1));
    repairing.setMode(Shared::kInPortRepairing);
    Database::Convoy& onRoute = convoyOf(player(), 40, nullptr);
    onRoute.setState(Shared::kOrderTradeRoute);
    convoyOf(other(), 50, &town(0));
    Database::Trek& trekInTown = trekOf(player(), 5, &town(1));
    Database::Trek& trekOnRoad = trekOf(player(), 15, nullptr);
    Database::Trek& trekOnItsRoute = trekOf(player(), 25, &town(0));
    trekOnItsRoute.setFlag(Database::Trek::kFlagRouteActive, true);

    struct Case {
        Database::Convoy* fromConvoy;
        Database::Trek* fromTrek;
        std::int32_t step;
        Database::Convoy* convoy;
        Database::Trek* trek;
    };
    // For example, the moving step from convoy 20 passes 30, which is in a town, 40, which is on
    // its trade route, and cart train 5, which is in a town, and stops at cart train 15. The
    // in-town step from cart train 25 runs off the end and starts over at convoy 10.
    const Case cases[] = {
        {&inTown, nullptr, UiProxyTownList::kNextMoving, &atSea, nullptr},
        {&atSea, nullptr, UiProxyTownList::kNextMoving, nullptr, &trekOnRoad}, // 40 keeps to its trade route
        {&inTown, nullptr, UiProxyTownList::kNextInTown, nullptr, &trekInTown}, // 30 is repairing
        {&repairing, nullptr, UiProxyTownList::kNextAny, &onRoute, nullptr},
        {&onRoute, nullptr, UiProxyTownList::kNextAny, nullptr, &trekInTown},
        {&inTown, nullptr, UiProxyTownList::kPreviousAny, nullptr, &trekOnItsRoute}, // the largest cart train
        {nullptr, &trekInTown, UiProxyTownList::kNextAny, nullptr, &trekOnRoad},
        {nullptr, &trekInTown, UiProxyTownList::kPreviousAny, &onRoute, nullptr}, // wraps to the largest convoy
        {nullptr, nullptr, UiProxyTownList::kNextMoving, &atSea, nullptr},
        {nullptr, &trekOnItsRoute, UiProxyTownList::kNextInTown, &inTown, nullptr},
    };
    for (const Case& c : cases) {
        state().selectConvoy(c.fromConvoy);
        state().selectTrek(c.fromTrek);
        towns().cycleFleet(c.step);
        // Widened to 64 bits so that -1 for "nothing selected" can't be equal to an unsigned
        // 32-bit id.
        const auto id = [](const Database::Data* record) {
            return record != nullptr ? std::int64_t{record->id()} : -1;
        };
        EXPECT_EQ(id(observation().convoy()), id(c.convoy)) << "from " << id(c.fromConvoy) << "/" << id(c.fromTrek)
                                                            << " step " << c.step;
        // Both selections are checked in each case, because stepping from a convoy to a cart
        // train, or back, must also clear the one it left.
        EXPECT_EQ(id(observation().trek()), id(c.trek)) << "from " << id(c.fromConvoy) << "/" << id(c.fromTrek)
                                                        << " step " << c.step;
    }
    state().selectConvoy(nullptr);
    state().selectTrek(nullptr);
}

// The convoys are created in the order 10, 30, 20, so the last one by id is not the last one
// added. Without cart trains the step back wraps within the convoys and has to land on 30.
TEST_F(TownMarkersTest, CyclingBackFromTheFirstConvoyWithoutCartTrainsTakesTheLastConvoy)
{
    Database::Convoy& first = convoyOf(player(), 10, &town(0));
    Database::Convoy& last = convoyOf(player(), 30, &town(1));
    convoyOf(player(), 20, nullptr);
    state().selectConvoy(&first);
    towns().cycleFleet(UiProxyTownList::kPreviousAny);
    EXPECT_EQ(observation().convoy(), &last);
    state().selectConvoy(nullptr);
}

// The player owns nothing here and the selected convoy is the other trader's, so there is no
// record to step to and the old selection must not remain.
TEST_F(TownMarkersTest, CyclingWithoutAFleetClearsBothSelections)
{
    Database::Convoy& foreign = convoyOf(other(), 50, &town(0));
    state().selectConvoy(&foreign);
    towns().cycleFleet(UiProxyTownList::kNextAny);
    EXPECT_EQ(observation().convoy(), nullptr);
    EXPECT_EQ(observation().trek(), nullptr);
}

// Both counts need a record that is the player's and free. Repairing, guarding, trade routes, mode
// 10 and an active cart train route each take one out, and each is tried at the place where it
// would otherwise have counted.
TEST_F(TownMarkersTest, TheCountsTakeTheFreeConvoysAndCartTrainsAtSeaOrInTown)
{
    convoyOf(player(), 10, &town(0));
    convoyOf(player(), 20, nullptr);
    convoyOf(player(), 30, &town(1)).setMode(Shared::kInPortRepairing);
    convoyOf(player(), 40, nullptr).setState(Shared::kOrderGuarding);
    convoyOf(player(), 60, nullptr).setMode(10); // in a sea battle
    convoyOf(player(), 70, &town(0)).setState(Shared::kOrderTradeRoute);
    convoyOf(other(), 50, nullptr);
    trekOf(player(), 5, &town(1));
    trekOf(player(), 15, nullptr);
    trekOf(player(), 25, &town(0)).setFlag(Database::Trek::kFlagRouteActive, true);
    trekOf(player(), 35, nullptr).setFlag(Database::Trek::kFlagRouteActive, true);
    EXPECT_EQ(towns().countMoving(), 2) << "convoy 20 and cart train 15";
    EXPECT_EQ(towns().countInPort(), 2) << "convoy 10 and cart train 5";
    observation().setLocalPlayer(nullptr);
    EXPECT_EQ(towns().countMoving(), 0);
    EXPECT_EQ(towns().countInPort(), 0);
}

// The search takes a town index and steps by id from the selected convoy if that one is in the
// town, else it starts with the first there. After the last, the wrap flag decides between the
// first one again and null.
TEST_F(TownMarkersTest, TheNextOwnConvoyInATownFollowsTheSelectionAndWraps)
{
    Database::Convoy& first = convoyOf(player(), 10, &town(0));
    Database::Convoy& second = convoyOf(player(), 30, &town(0));
    convoyOf(other(), 20, &town(0));
    Database::Convoy& away = convoyOf(player(), 40, &town(1));
    struct Case {
        Database::Convoy* selected;
        std::int32_t index;
        bool wrap;
        Database::Convoy* next;
    };
    const Case cases[] = {
        {nullptr, 0, false, &first},
        {&first, 0, false, &second},
        {&second, 0, false, nullptr},
        {&second, 0, true, &first},
        {&away, 0, false, &first},   // selected elsewhere: the first in this town
        {&first, 2, true, &first},   // a town without the player's convoys: the selection elsewhere
        {nullptr, 2, true, nullptr},
        {&first, 3, true, nullptr},  // outside the list
        {&first, -1, true, nullptr},
    };
    for (const Case& c : cases) {
        state().selectConvoy(c.selected);
        EXPECT_EQ(towns().nextOwnConvoyInTown(c.index, c.wrap), c.next)
            << (c.selected != nullptr ? c.selected->id() : 0) << " in " << c.index << " wrap " << c.wrap;
    }
    state().selectConvoy(nullptr);

    // Cart trains follow the same rules: the next by id, the wrap from 6 back to 5, and the
    // selected one for a town that holds none.
    Database::Trek& trek = trekOf(player(), 5, &town(1));
    Database::Trek& later = trekOf(player(), 6, &town(1));
    state().selectTrek(&trek);
    EXPECT_EQ(towns().nextOwnTrekInTown(1, false), &later);
    state().selectTrek(&later);
    EXPECT_EQ(towns().nextOwnTrekInTown(1, true), &trek);
    EXPECT_EQ(towns().nextOwnTrekInTown(0, false), &later) << "none of his in town 0";
    state().selectTrek(nullptr);
}

// The answer depends on the observed town: -1 stands for no town, no defence convoy and a convoy
// of another trader alike, so a caller can't tell these apart.
TEST_F(TownMarkersTest, TheDefenceConvoyCountsOnlyWhenItIsThePlayers)
{
    Database::Convoy& own = convoyOf(player(), 10, &town(0));
    Database::Convoy& foreign = convoyOf(other(), 20, &town(0));
    EXPECT_EQ(towns().defenceConvoyId(), -1) << "not in a town";
    observation().observeTown(&town(0));
    EXPECT_EQ(towns().defenceConvoyId(), -1) << "no defence convoy";
    town(0).setDefenceConvoy(&own, 1);
    EXPECT_EQ(towns().defenceConvoyId(), 10);
    town(0).setDefenceConvoy(&foreign, 1);
    EXPECT_EQ(towns().defenceConvoyId(), -1);
    // The town's reference and the observation are both taken back before the fixture drops the
    // world.
    town(0).setDefenceConvoy(nullptr, 0);
    observation().observeTown(nullptr);
}

// Up to the top rank the results are what is still missing, read from the row of the next rank;
// from rank 9 on they are what he already has. The progress itself is the status block's factor
// below the top and 1 from there on.
TEST_F(TownMarkersTest, RankProgressIsWhatTheNextRankStillNeedsAndCompleteAtTheTop)
{
    rules->rankRequirements.rows.resize(10);
    // Row 3 serves a player of rank 2. With the status below, money is 5000 - 3000 = 2000 and the
    // counts are 10 - 12, held at 0, then 4 - 1 = 3 and 2 - 2 = 0.
    rules->rankRequirements.rows[3].requirement = 5000;
    rules->rankRequirements.rows[3].values = {10, 4, 2};
    Database::PlayerStatus status;
    status.total = 3000;
    status.word3 = 12;
    status.word4 = 1;
    status.word5 = 2;
    status.factor = 0.25f;
    player().playerData->setStatusBlock(status);
    // Makes him govern one town. Together with word5 = 2 this tells the two sources of the third
    // count apart: the top rank reports 1, the towns, and not 2.
    town(1).setResidentTrader(&player(), 0);

    struct Case {
        std::uint8_t rank;
        std::size_t rows;
        float progress;
        std::uint64_t money;
        std::array<std::uint32_t, 3> counts;
    };
    const Case cases[] = {
        {2, 10, 0.25f, 2000, {0, 3, 0}}, // what he has beyond a need counts nothing
        {9, 10, 1.0f, 3000, {12, 1, 1}}, // the top: what he has, and the towns he governs
        {12, 10, 1.0f, 3000, {12, 1, 1}},
        {8, 9, 0.0f, 0, {0, 0, 0}}, // no row for the next rank
    };
    for (const Case& c : cases) {
        rules->rankRequirements.rows.resize(c.rows);
        player().setRank(c.rank);
        // Preset to a value no case expects, so an output that was not written shows up.
        std::uint64_t money = 7;
        std::array<std::uint32_t, 3> counts = {7, 7, 7};
        EXPECT_EQ(towns().rankProgress(money, counts[0], counts[1], counts[2]), c.progress) << int{c.rank};
        EXPECT_EQ(money, c.money) << int{c.rank};
        EXPECT_EQ(counts, c.counts) << int{c.rank};
    }

    // 5000 - 9000 would wrap to a huge number in an unsigned type; the missing money must stop at
    // 0.
    status.total = 9000;
    player().playerData->setStatusBlock(status);
    rules->rankRequirements.rows.resize(10);
    player().setRank(2);
    std::uint64_t money = 7;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t d = 0;
    towns().rankProgress(money, a, b, d);
    EXPECT_EQ(money, 0u) << "more money than the rank needs";
    town(1).setResidentTrader(nullptr, 0);
}

// Title and names have three sources in turn: a mayor who is a player gives his own names, another
// mayor gives generated ones, and a town without a mayor uses the residence's bytes, with a
// profession in place of the rank.
TEST_F(TownMarkersTest, TheResidentIsNamedByHisRankAndNamesElseByTheTownsResidence)
{
    Core::WideString title;
    Core::WideString first;
    Core::WideString last;
    const auto read = [&] {
        towns().residentTitle(title);
        towns().residentFirstName(first);
        towns().residentLastName(last);
        return std::vector<std::u16string>{textOf(title), textOf(first), textOf(last)};
    };
    // Old text in the outputs must be cleared even when no town is observed.
    title = Core::WideString(u"kept");
    EXPECT_EQ(read(), (std::vector<std::u16string>{u"", u"", u""})) << "not in a town";

    // Town 2 of region 1 without an election or a mayor: the residence's name bytes are
    // (1, 4, 1) and its symbol byte 1.
    observation().observeTown(&town(2));
    // The residence's bytes run first name, family name, region: 1 of 3 is Bodo, 4 modulo 2 is 0
    // and so Dahl, and symbol byte 1 is Cooper.
    EXPECT_EQ(read(), (std::vector<std::u16string>{u"Cooper", u"Bodo", u"Dahl"}));

    auto mayor = TestSupport::TestWorld::addTrader(*world, {.kind = 1}, &town(2));
    // The same three numbers as the residence's, but in the trader's order. First name 4 modulo 3
    // is 1, Bodo again, while family name 1 is now Ebert, so mixing up the two orders would show
    // in the last name.
    mayor->nameBytes = {1, 4, 1}; // region 1, first name 4, family name 1
    mayor->setRank(3);
    town(2).setResidentTrader(mayor.get(), 0);
    EXPECT_EQ(read(), (std::vector<std::u16string>{u"Councillor", u"Bodo", u"Ebert"}));

    mayor->setRank(12);
    player().playerData->initialize(0, 0, u"Hanna", u"Brun", 0);
    town(2).setResidentTrader(&player(), 0);
    // No text exists for rank 12, so the title falls back to the unknown text "?".
    player().setRank(12);
    EXPECT_EQ(read(), (std::vector<std::u16string>{u"?", u"Hanna", u"Brun"})) << "a player's own names";
    town(2).setResidentTrader(nullptr, 0);
    observation().observeTown(nullptr);
}

// The two points come from buildings of two fixed types. Entering the town finds them and leaving
// for the sea map clears them, so a marker can be had only in between.
TEST_F(TownMarkersTest, TheGroundPointsAreFoundOnlyOnceSet)
{
    TestSupport::TestWorld::addOffice(player(), town(0));
    TestSupport::TestWorld::addBuilding(town(0), nullptr, UiProxyTownList::kFirstPointType, {40.0f, 60.0f, 0.0f});
    TestSupport::TestWorld::addBuilding(town(0), nullptr, UiProxyTownList::kSecondPointType, {80.0f, 90.0f, 0.0f});
    Client::UiPointMarker marker;
    EXPECT_FALSE(towns().firstPointMarker(marker)) << "no town entered";
    EXPECT_FALSE(towns().secondPointMarker(marker));

    towns().enterTown(0);
    ASSERT_EQ(observation().town(), &town(0));
    EXPECT_GT(towns().firstPoint().x, 0.0f);
    EXPECT_GT(towns().secondPoint().x, 0.0f);
    EXPECT_TRUE(towns().firstPointMarker(marker));
    // Finding the point and showing it are separate: the call succeeds because the point is set,
    // while the marker stays invisible without a view.
    EXPECT_FALSE(marker.visible) << "no view shows it";
    EXPECT_TRUE(towns().secondPointMarker(marker));

    towns().leaveToSeaMap();
    EXPECT_FALSE(towns().firstPointMarker(marker));
    observation().observeTown(nullptr);
}

// Only the guild of the player's home town, town 0, is asked. Holding some other privilege is not
// enough: regional production leaves the answer false, expedition turns it true.
TEST_F(TownMarkersTest, TheGuildPrivilegeIsTheHomeTownGuildsThirdBit)
{
    EXPECT_FALSE(towns().hasGuildPrivilege3()) << "no guild";
    auto guild = Core::makeRef<Database::Guild>();
    guild->setTown(&town(0));
    town(0).attachGuild(guild.get());
    // The player joins first, so that there is a member record for the privilege to be set on.
    guild->getOrAddMember(&player());
    guild->setMemberPrivilege(&player(), Database::Guild::kPrivilegeRegionalProduction);
    EXPECT_FALSE(towns().hasGuildPrivilege3());
    guild->setMemberPrivilege(&player(), Database::Guild::kPrivilegeExpedition);
    EXPECT_TRUE(towns().hasGuildPrivilege3());
}

TEST(NameTexts, GeneratedNamesTakeTheSeedModuloTheirFamilysCount)
{
    NamedTexts texts{kTexts};
    Core::WideString text;
    struct Case {
        Shared::NameMgr::Seed seed;
        std::u16string first;
        std::u16string last;
    };
    // A seed is first name, family name, region. {5, 3, 1} gives 5 modulo 3 = 2, Claus, and 3
    // modulo 2 = 1, Ebert. Only the low three bits of the region count, so 9 reads region 1;
    // region 0 has no names and gives empty texts.
    const Case cases[] = {
        {{0, 0, 1}, u"Arne", u"Dahl"}, {{5, 3, 1}, u"Claus", u"Ebert"}, {{7, 0, 9}, u"Bodo", u"Dahl"}, // region 9 & 7
        {{1, 1, 0}, u"", u""},                                                                          // no names
    };
    for (const Case& c : cases) {
        Client::firstNameText(texts.names(), c.seed, text);
        EXPECT_EQ(textOf(text), c.first) << int{c.seed[0]} << " " << int{c.seed[2]};
        Client::lastNameText(texts.names(), c.seed, text);
        EXPECT_EQ(textOf(text), c.last) << int{c.seed[1]} << " " << int{c.seed[2]};
    }
    // 6 modulo the four professions is 2, Mason; 3 modulo the three pirates is 0, Redbeard.
    Client::professionText(texts.names(), 6, text);
    EXPECT_EQ(textOf(text), u"Mason");
    Client::pirateNameText(texts.names(), 3, text);
    EXPECT_EQ(textOf(text), u"Redbeard");
    // The text still holds the pirate's name here, so the empty result shows that a null trader
    // clears it.
    Client::traderFirstNameText(texts.names(), nullptr, text);
    EXPECT_EQ(textOf(text), u"");

    // Without name tables every generated name is empty.
    text = Core::WideString(u"stale");
    Client::firstNameText(nullptr, {0, 0, 1}, text);
    EXPECT_EQ(textOf(text), u"");
    text = Core::WideString(u"stale");
    Client::professionText(nullptr, 6, text);
    EXPECT_EQ(textOf(text), u"");
    text = Core::WideString(u"stale");
    Client::pirateNameText(nullptr, 3, text);
    EXPECT_EQ(textOf(text), u"");
}

} // namespace
