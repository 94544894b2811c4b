// The free town sites and the highways: the site pickers draw among the sites no town, research
// or highway holds; a closed highway may be opened when its ends are towns (or its end the town it
// founds) and the towns it needs stand; opening it founds the missing end, tells every player,
// marks both towns, rebuilds the land routes and gives the towns their cart and trek buildings.
#include "core/MT19937.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Players/PlayerRequests.h"
#include "server/Towns/Highways.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Shared::CountrywayEntry;
using TestSupport::RuleWorld;
using Type = Shared::Sv2ClActionType;

constexpr std::uint8_t kNoSite = 255;
constexpr std::uint32_t kSeed = 20240607;
// The data set's highways between the rule world's towns and beyond: 0 joins towns 0 and 1,
// 1 towns 1 and 2, 2 town 2 and site 3 (no town of the rule world); 16 joins sites 17 and 20
// once 18 and 19 are towns, 17 joins 18 and 19 and founds 18.
constexpr std::uint32_t kWay01 = 0;
constexpr std::uint32_t kWay12 = 1;
constexpr std::uint32_t kWay23 = 2;
constexpr std::uint32_t kWay1720 = 16; // needs the towns 18 and 19
constexpr std::uint32_t kWay1819 = 17; // founds 18
constexpr std::uint8_t kReservedSite = 18;
constexpr std::uint8_t kChronicleOpened = 67;
constexpr std::uint8_t kChronicleFounded = 68;
constexpr std::uint32_t kOnOpenHighway = 0x40;
constexpr std::uint8_t kTrekSquare = 31;
constexpr std::uint8_t kCartSquare = 32;
constexpr std::uint8_t kCartDepot = 33;

// The first draw of a generator seeded with the seed, as an index into n candidates.
std::size_t drawn(std::uint32_t seed, std::size_t n)
{
    Core::MT19937 draws(seed);
    return draws.nextUInt32() % n;
}

Database::Town* townOfSite(Database::World& world, std::uint32_t site)
{
    for (const auto& town : world.towns()) {
        if (town->index == site) {
            return town.get();
        }
    }
    return nullptr;
}

std::size_t countOfType(const Database::Town& town, std::uint8_t type)
{
    return static_cast<std::size_t>(std::count_if(town.buildings.begin(), town.buildings.end(),
                                                  [type](const auto& b) { return b && b->type == type; }));
}

// What a highway's town has of the cart and trek buildings: how many of each type, and how many
// of them stand as construction sites.
struct HighwayBuildings {
    std::size_t cartSquares;
    std::size_t trekSquares;
    std::size_t cartDepots;
    std::size_t underConstruction;

    bool operator==(const HighwayBuildings&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HighwayBuildings& b)
{
    return out << "{cart squares " << b.cartSquares << ", trek squares " << b.trekSquares << ", depots "
               << b.cartDepots << ", under construction " << b.underConstruction << "}";
}

HighwayBuildings highwayBuildings(const Database::Town& town)
{
    std::size_t building = 0;
    for (const auto& b : town.buildings) {
        if (b && (b->type == kTrekSquare || b->type == kCartSquare || b->type == kCartDepot) && b->construction) {
            ++building;
        }
    }
    return {countOfType(town, kCartSquare), countOfType(town, kTrekSquare), countOfType(town, kCartDepot), building};
}

// The rule world with the town maps of its towns set up on server and client (the highways'
// buildings stand on them), cart squares in towns 0 and 1, and the rank of the player noted.
// The tests change the rules' highways on the server thread; the fixture puts them back.
class HighwaysTest : public ::testing::Test {
protected:
    static constexpr std::uint8_t kRank = 1;

    HighwaysTest()
        : m_world([](TestSupport::TestWorld& plan) {
              plan.building({.town = 0, .type = kCartSquare}).building({.town = 1, .type = kCartSquare});
          })
    {
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            m_ways = server.rules().landRoutes.countryways;
            m_reserved = server.rules().landRoutes.wayTownBits;
            for (std::size_t t = 0; t < RuleWorld::kTowns; ++t) {
                Shared::DbActionTownCreateTown::setUpTownMap(RuleWorld::town(w, t), server.rules().townMaps);
            }
        });
        Database::World* client = m_world.harness().client().world();
        for (std::size_t t = 0; t < RuleWorld::kTowns; ++t) {
            Shared::DbActionTownCreateTown::setUpTownMap(RuleWorld::town(*client, t), m_world.rules().townMaps);
        }
    }
    ~HighwaysTest() override
    {
        m_world.run([&](Server::ServerData& server, Database::World&) {
            Shared::LandRouteData& land = const_cast<Shared::DataMgr&>(server.rules()).landRoutes;
            land.countryways = m_ways;
            land.wayTownBits = m_reserved;
        });
    }

    // The highway founds the site (kNoSite: none) and needs the towns first to last.
    void setWay(std::uint32_t way, std::uint8_t founds, std::uint8_t firstNeeded = kNoSite,
                std::uint8_t lastNeeded = kNoSite)
    {
        m_world.run([&](Server::ServerData& server, Database::World&) {
            Shared::LandRouteData& land = const_cast<Shared::DataMgr&>(server.rules()).landRoutes;
            CountrywayEntry& entry = land.countryways.at(way);
            entry.wayTown = founds;
            entry.townC = firstNeeded;
            entry.townD = lastNeeded;
            if (founds != kNoSite) {
                land.wayTownBits.setUnchecked(founds);
            }
        });
    }

    bool open(std::uint32_t way)
    {
        return m_world.look([way](Server::ServerData& server, Database::World& w) {
            return Server::DbAccess::discoverRegion(server, RuleWorld::trader(w, RuleWorld::Role::Player), way);
        });
    }

    // The chronicle lines of the kind, from the server's world.
    std::vector<Database::ChronicleEntry> lines(std::uint8_t kind)
    {
        return m_world.look([kind](Server::ServerData&, Database::World& w) {
            std::vector<Database::ChronicleEntry> found;
            for (const Database::ChronicleEntry& entry : w.chronicle().entries) {
                if (entry.kind == kind) {
                    found.push_back(entry);
                }
            }
            return found;
        });
    }

    std::vector<std::string> told(Type type) { return m_world.harness().client().fieldsOf(type); }

    std::uint32_t today()
    {
        return m_world.look([](Server::ServerData&, Database::World& w) { return w.worldTime() & ~0xFFu; });
    }

    std::uint32_t playerId()
    {
        return m_world.look([](Server::ServerData&, Database::World& w) {
            return RuleWorld::trader(w, RuleWorld::Role::Player).id();
        });
    }

    RuleWorld m_world;
    std::vector<CountrywayEntry> m_ways;
    Database::TownSiteSet m_reserved;
};

// The sites no town, research or highway holds, in order, of the region when one is given.
std::vector<std::uint8_t> freeSites(const Shared::DataMgr& rules, const Database::World& world,
                                    std::optional<std::uint32_t> region = {})
{
    std::vector<std::uint8_t> sites;
    for (std::uint32_t site = 0; site < rules.towns.size(); ++site) {
        const bool town = std::any_of(world.towns().begin(), world.towns().end(),
                                      [site](const auto& t) { return t->index == site; });
        if (!town && !world.researchSites().contains(site) && !world.researchedSites().contains(site) &&
            !rules.landRoutes.wayTownBits.containsUnchecked(static_cast<std::uint8_t>(site)) &&
            (!region || rules.towns[site].region == *region)) {
            sites.push_back(static_cast<std::uint8_t>(site));
        }
    }
    return sites;
}

// ---- Free town sites ----

TEST_F(HighwaysTest, TheSitePickersDrawAmongTheSitesNoTownResearchOrHighwayHolds)
{
    m_world.run([](Server::ServerData& server, Database::World& w) {
        const std::uint32_t region = server.rules().towns.at(5).region;
        ASSERT_TRUE(server.rules().landRoutes.wayTownBits.containsUnchecked(kReservedSite));
        struct Case {
            const char* what;
            std::optional<std::uint32_t> region;
        };
        const Case cases[] = {{"every site", std::nullopt}, {"the sites of a region", region}};
        for (const bool research : {false, true}) {
            if (research) {
                w.markSiteForResearch(5);
                w.completeSiteResearch(7);
            }
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << c.what << (research ? " with research" : ""));
                const std::vector<std::uint8_t> sites = freeSites(server.rules(), w, c.region);
                ASSERT_GT(sites.size(), 1u);
                if (!c.region) {
                    // 24 sites less the three towns and the highway's site, less the two researched.
                    EXPECT_EQ(sites.size(), research ? 18u : 20u);
                }
                for (const std::uint32_t seed : {kSeed, kSeed + 1, kSeed + 2}) {
                    server.random().seed(seed);
                    const std::uint8_t site =
                        c.region ? Server::DbAccess::pickUnusedTownIndexInRegion(server.context(), w, *c.region)
                                 : Server::DbAccess::pickUnusedTownIndex(server.context(), w);
                    EXPECT_EQ(site, sites[drawn(seed, sites.size())]) << "seed " << seed;
                }
            }
        }
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(HighwaysTest, WhenEverySiteIsTakenBothPickersGiveNoneWithoutADraw)
{
    m_world.run([](Server::ServerData& server, Database::World& w) {
        // Towns hold 0 to 2, the highways keep 18, research holds 3 and every other site is researched.
        w.markSiteForResearch(3);
        for (std::uint32_t site = 4; site < server.rules().towns.size(); ++site) {
            w.completeSiteResearch(site);
        }
        server.random().seed(kSeed);
        EXPECT_EQ(Server::DbAccess::pickUnusedTownIndex(server.context(), w), kNoSite);
        for (std::uint32_t region = 0; region < 8; ++region) {
            EXPECT_EQ(Server::DbAccess::pickUnusedTownIndexInRegion(server.context(), w, region), kNoSite) << region;
        }
        Core::MT19937 untouched(kSeed);
        EXPECT_EQ(server.random().nextUInt32(), untouched.nextUInt32());
    });
}

TEST_F(HighwaysTest, TheFirstPlayersThirdChapterRevealsThreeFreeSites)
{
    std::vector<std::uint8_t> expected;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        std::vector<std::uint8_t> sites = freeSites(server.rules(), w);
        Core::MT19937 draws(kSeed);
        for (int k = 0; k < 3; ++k) {
            const std::size_t at = draws.nextUInt32() % sites.size();
            expected.push_back(sites[at]);
            sites.erase(sites.begin() + static_cast<std::ptrdiff_t>(at));
        }
        server.random().seed(kSeed);
        Server::ServerActionPlayerCreate::revealTownSites(server.context());
        for (const std::uint8_t site : expected) {
            EXPECT_TRUE(w.researchedSites().contains(site)) << int{site};
        }
        EXPECT_EQ(freeSites(server.rules(), w).size(), sites.size());
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

// ---- Openable highways ----

TEST_F(HighwaysTest, AHighwayIsOpenableWhenItsEndsAndTheTownsItNeedsStand)
{
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::uint8_t> openable; // in table order
    };
    const Case cases[] = {
        {"the ways between the world's towns", [] {}, {kWay01, kWay12}},
        {"a way that founds its missing end", [&] { setWay(kWay23, 3); }, {kWay01, kWay12, kWay23}},
        {"a way needing a site without a town", [&] { setWay(kWay01, kNoSite, 1, 3); }, {kWay12, kWay23}},
        {"a way needing towns that stand", [&] { setWay(kWay01, kNoSite, 0, 2); }, {kWay01, kWay12, kWay23}},
        {"a range the wrong way round needs nothing", [&] { setWay(kWay01, kNoSite, 3, 1); },
         {kWay01, kWay12, kWay23}},
        {"an open way",
         [&] {
             m_world.run([](Server::ServerData&, Database::World& w) { w.thirdSites().setUnchecked(kWay12); });
         },
         {kWay01, kWay23}},
        {"a way founding a site that is not its end", [&] { setWay(kWay23, 4); }, {kWay01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            for (const std::uint32_t seed : {kSeed, kSeed + 5}) {
                server.random().seed(seed);
                const std::optional<std::uint8_t> way = Server::DbAccess::pickOpenableHighway(server.context(), w);
                ASSERT_TRUE(way);
                EXPECT_EQ(*way, c.openable[drawn(seed, c.openable.size())]) << "seed " << seed;
            }
        });
    }
    // With every way open, none is left.
    m_world.run([](Server::ServerData& server, Database::World& w) {
        for (std::size_t k = 0; k < server.rules().landRoutes.countryways.size(); ++k) {
            w.thirdSites().setUnchecked(static_cast<std::uint8_t>(k));
        }
        EXPECT_FALSE(Server::DbAccess::pickOpenableHighway(server.context(), w));
    });
}

TEST_F(HighwaysTest, TheDrawTakesTheFirstSixteenOpenableHighwaysInTableOrder)
{
    constexpr std::size_t kOpen = 2; // the first two ways are open already
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Shared::LandRouteData& land = const_cast<Shared::DataMgr&>(server.rules()).landRoutes;
        ASSERT_GT(land.countryways.size(), kOpen + 16);
        for (CountrywayEntry& way : land.countryways) {
            way = CountrywayEntry{};
            way.townA = 0;
            way.townB = 1;
        }
        for (std::size_t k = 0; k < kOpen; ++k) {
            w.thirdSites().setUnchecked(static_cast<std::uint8_t>(k));
        }
        bool beyondSixteen = false;
        for (std::uint32_t seed = kSeed; seed < kSeed + 8; ++seed) {
            server.random().seed(seed);
            const std::optional<std::uint8_t> way = Server::DbAccess::pickOpenableHighway(server.context(), w);
            ASSERT_TRUE(way);
            EXPECT_EQ(*way, kOpen + drawn(seed, 16)) << "seed " << seed;
            beyondSixteen = beyondSixteen || drawn(seed, land.countryways.size() - kOpen) != drawn(seed, 16);
        }
        EXPECT_TRUE(beyondSixteen) << "a draw among every openable way would differ";
    });
}

// ---- Opening ----

TEST_F(HighwaysTest, AHighwayFoundingItsSecondEndPlaysTheFoundingVideoAndChronicleOnly)
{
    setWay(kWay23, 3);
    const std::uint32_t id = playerId();
    ASSERT_TRUE(open(kWay23));
    m_world.run([](Server::ServerData& server, Database::World& w) {
        Database::Town* founded = townOfSite(w, 3);
        ASSERT_NE(founded, nullptr);
        EXPECT_EQ(w.towns().size(), RuleWorld::kTowns + 1);
        EXPECT_NE(founded->stickyFlags() & kOnOpenHighway, 0u);
        EXPECT_NE(RuleWorld::town(w, 2).stickyFlags() & kOnOpenHighway, 0u);
        EXPECT_EQ(RuleWorld::town(w, 1).stickyFlags() & kOnOpenHighway, 0u);
        EXPECT_TRUE(w.thirdSites().containsUnchecked(kWay23));
        EXPECT_TRUE(server.seaMap().landRoutes().isDirect(2, 3)) << "the land routes take the new way";
        EXPECT_FALSE(server.seaMap().landRoutes().isDirect(1, 2));
        // Town A is given its squares on their places and a depot being built; the new town B
        // the same where its site search finds room.
        EXPECT_EQ(highwayBuildings(RuleWorld::town(w, 2)), (HighwayBuildings{1, 1, 1, 1}));
        EXPECT_EQ(highwayBuildings(*founded), (HighwayBuildings{1, 1, 1, 1}));
    });
    const std::vector<Database::ChronicleEntry> founded = lines(kChronicleFounded);
    ASSERT_EQ(founded.size(), 1u);
    EXPECT_EQ(founded[0], (Database::ChronicleEntry{today(), id, kRank, 3, kChronicleFounded}));
    EXPECT_TRUE(lines(kChronicleOpened).empty());
    EXPECT_TRUE(m_world.clientAgrees());
    EXPECT_EQ(told(Type::MessageVideo), (std::vector<std::string>{"ref #0, s32 39, u32 3"}));
    EXPECT_EQ(told(Type::MessageSeaMapUpdate).size(), 1u);

    // Once open, the highway opens no more.
    EXPECT_FALSE(open(kWay23));
    EXPECT_TRUE(m_world.clientAgrees());
    EXPECT_EQ(told(Type::MessageVideo).size(), 1u);
    EXPECT_EQ(told(Type::MessageSeaMapUpdate).size(), 1u);
    EXPECT_EQ(lines(kChronicleFounded).size(), 1u);
    m_world.run([](Server::ServerData&, Database::World& w) { EXPECT_EQ(w.towns().size(), RuleWorld::kTowns + 1); });
}

TEST_F(HighwaysTest, AHighwayBetweenStandingTownsIsToldAsOpenedAndTheFarTownsBuildingsAreTheSearchs)
{
    const std::uint32_t id = playerId();
    ASSERT_TRUE(open(kWay01));
    m_world.run([](Server::ServerData& server, Database::World& w) {
        EXPECT_EQ(w.towns().size(), RuleWorld::kTowns);
        EXPECT_NE(RuleWorld::town(w, 0).stickyFlags() & kOnOpenHighway, 0u);
        EXPECT_NE(RuleWorld::town(w, 1).stickyFlags() & kOnOpenHighway, 0u);
        EXPECT_TRUE(server.seaMap().landRoutes().isDirect(0, 1));
        // Town A keeps its one cart square and gets its trek square and a depot being built; the
        // far town is not asked, and its site search finds no room for a type the town has.
        EXPECT_EQ(highwayBuildings(RuleWorld::town(w, 0)), (HighwayBuildings{1, 1, 1, 1}));
        EXPECT_EQ(highwayBuildings(RuleWorld::town(w, 1)), (HighwayBuildings{1, 1, 1, 1}));
    });
    const std::vector<Database::ChronicleEntry> opened = lines(kChronicleOpened);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (Database::ChronicleEntry{today(), id, kRank, kWay01, kChronicleOpened}));
    EXPECT_TRUE(lines(kChronicleFounded).empty());
    EXPECT_TRUE(m_world.clientAgrees());
    EXPECT_EQ(told(Type::MessageVideo), (std::vector<std::string>{"ref #0, s32 38, u32 1"})) << "0 x 256 + 1";

    // A second highway through town 1 flags the town new to the highways; town 1, now its first
    // end, has every building already and gets none twice.
    ASSERT_TRUE(open(kWay12));
    m_world.run([](Server::ServerData&, Database::World& w) {
        EXPECT_NE(RuleWorld::town(w, 2).stickyFlags() & kOnOpenHighway, 0u);
        EXPECT_EQ(highwayBuildings(RuleWorld::town(w, 1)), (HighwayBuildings{1, 1, 1, 1}));
        EXPECT_EQ(highwayBuildings(RuleWorld::town(w, 2)), (HighwayBuildings{1, 1, 1, 1}));
    });
    EXPECT_TRUE(m_world.clientAgrees());
    EXPECT_EQ(told(Type::MessageVideo).back(), "ref #0, s32 38, u32 258") << "1 x 256 + 2";
}

TEST_F(HighwaysTest, AHighwayThatCannotBeOpenedChangesNothing)
{
    struct Case {
        const char* what;
        std::uint32_t way;
    };
    std::size_t ways = 0;
    m_world.run([&](Server::ServerData& server, Database::World&) {
        ways = server.rules().landRoutes.countryways.size();
    });
    const Case cases[] = {
        {"past the table", static_cast<std::uint32_t>(ways)},
        {"an end without a town that it does not found", kWay23},
        {"a founded site that is not its missing end", kWay1819},
        {"neither end a town", kWay1720},
    };
    const std::size_t chronicle =
        m_world.look([](Server::ServerData&, Database::World& w) { return w.chronicle().entries.size(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(open(c.way));
    }
    m_world.run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(w.towns().size(), RuleWorld::kTowns);
        EXPECT_EQ(w.thirdSites().words(), Database::TownSiteSet{}.words());
        EXPECT_EQ(w.chronicle().entries.size(), chronicle);
    });
    EXPECT_TRUE(m_world.clientAgrees());
    EXPECT_TRUE(told(Type::MessageVideo).empty());
    EXPECT_TRUE(told(Type::MessageSeaMapUpdate).empty());
}

} // namespace
