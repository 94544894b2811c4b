// Rats, pigs and the rat catcher in a town of the bundled data set.
#include "TownLifeFixture.h"

namespace {

using namespace TownLifeTest;
using Client::CitizenMgr;

using TownAnimalsTest = TownLifeFixture;

// Each case sets up its own population and town, then gathers over 400 frames (50 seconds of town
// time) whether a rat or the catcher was ever seen, since either may come late or leave again.
TEST_F(TownAnimalsTest, RatsComeWithTheRatPlagueAndTheRatCatcherWithMoreThanForty)
{
    auto& data = client.config.data;
    data.marketShare = 0.0f; // no customers to come first
    struct Case {
        const char* what;
        std::uint32_t status;
        std::uint32_t population; // c = P / 10, rats c / 2
        bool rats;
        bool catcher;
    };
    // With a citizen factor of 0.1, 800 people give c = 80 and 40 rats, which is not yet more than
    // forty; 2000 give c = 200 and 100 rats.
    const std::vector<Case> cases = {
        {"no rat plague", 0, 2000, false, false},
        {"forty rats", 0x4, 800, true, false},
        {"a hundred rats", 0x4, 2000, true, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        setPopulation(each.population, each.population / 4, each.population / 4, each.population / 2, 0);
        town->status.flagWord = each.status;
        buildTown();
        life.init(town.get(), &client, nullptr);
        EXPECT_EQ(life.targets().rats, each.rats ? each.population / 20 : 0);
        // Sampled before the first frame as well, because init already fills the town with rats.
        bool sawRats = !life.rats().empty();
        bool sawCatcher = false;
        for (int i = 0; i < 400; ++i) {
            frame(0.125f);
            sawRats = sawRats || !life.rats().empty();
            sawCatcher = sawCatcher || life.ratCatcher() != nullptr;
            ASSERT_LE(life.rats().size(), life.targets().rats);
        }
        EXPECT_EQ(sawRats, each.rats);
        EXPECT_EQ(sawCatcher, each.catcher);
        life.clear(nullptr);
        // The loop runs over a copy because removeBuilding changes the town's own list, and the
        // copied references keep each building alive through both calls.
        for (const auto& building : std::vector<Core::RefPtr<Database::Building>>(town->buildings.begin(),
                                                                                  town->buildings.end())) {
            building->detach();
            town->removeBuilding(building.get());
        }
    }
}

TEST_F(TownAnimalsTest, TheTownsFirstBuildingGetsRatsOnlyFromTheFill)
{
    town->status.flagWord = 0x4;
    buildTown();
    ASSERT_TRUE(town->buildings.front()->onStreet());
    const Database::CollisionBox& plot = town->buildings.front()->plot;
    // Midpoint of two opposite corners, so the plot's centre. Map y is compared with the walkers'
    // z below.
    const Vector2 first{(plot.corner(0).point.x + plot.corner(2).point.x) * 0.5f,
                        (plot.corner(0).point.y + plot.corner(2).point.y) * 0.5f};
    life.init(town.get(), &client, nullptr);
    ASSERT_FALSE(life.rats().empty());
    EXPECT_NEAR(life.rats().front()->position.x, first.x, 1e-4f) << "the fill starts at the first building";
    EXPECT_FALSE(life.junctionWeights().bound()) << "the fill binds no weights";
    // Many draws from the seeded generator, so that a spawn at the first building would very
    // likely show up.
    for (int i = 0; i < 300; ++i) {
        Client::Rat* rat = life.spawnRat();
        ASSERT_NE(rat, nullptr);
        EXPECT_GT(std::hypot(rat->position.x - first.x, rat->position.z - first.y), 1e-3f);
    }
    EXPECT_TRUE(life.junctionWeights().bound()) << "the first spawn binds them";
}

TEST_F(TownAnimalsTest, PigsAreSpreadOverTheMarketStreetsAndAlleys)
{
    buildTown();
    life.init(town.get(), &client, nullptr);
    // A target of zero would let the loops below pass without checking a single pig.
    ASSERT_GT(life.targets().pigs, 0);
    EXPECT_EQ(life.pigs().size(), life.targets().pigs);
    std::vector<std::uint16_t> firstSegments;
    for (const auto& pig : life.pigs()) {
        const Database::RoadSegment* road = town->map.roads().segment(pig->segment);
        ASSERT_NE(road, nullptr);
        EXPECT_TRUE(road->type() == 12 || road->type() == 6);
        firstSegments.push_back(pig->segment);
    }
    for (int i = 0; i < 300; ++i) {
        frame(0.125f);
        for (std::size_t k = 0; k < life.pigs().size(); ++k) {
            const auto& pig = life.pigs()[k];
            // Slot k is paired with the segment pig k began on, so the list has to keep its order.
            // A pig still on its first segment is skipped, as that one may be of type 12.
            if (pig->segment != firstSegments[k]) {
                const std::uint32_t type = town->map.roads().segment(pig->segment)->type();
                ASSERT_TRUE(type == 6 || type == 11) << type;
            }
        }
    }
}

} // namespace
