// Town life on a town of the bundled data set.
#include "TownLifeFixture.h"

namespace {

using namespace TownLifeTest;

using CitizenMgrTest = TownLifeFixture;

TEST_F(CitizenMgrTest, Explore)
{
    const Database::TownMap& roads = town->map.roads();
    std::map<std::uint32_t, int> types;
    for (std::size_t s = 0; s < roads.segmentCount(); ++s) {
        if (const auto* r = roads.presentSegment(static_cast<std::uint16_t>(s))) {
            ++types[r->type()];
        }
    }
    for (auto [t, n] : types) {
        std::printf("type %u: %d\n", t, n);
    }
    std::printf("junctions %zu\n", roads.junctionCount());
    buildTown();
    life.init(town.get(), &client, nullptr);
    const auto& t = life.targets();
    std::printf("targets r%u w%u p%u c%u s%u cu%u b%u rats%u pigs%u\n", t.rich, t.wealthy, t.poor, t.children, t.special,
                t.customers, t.beggars, t.rats, t.pigs);
    std::printf("walkers r%zu w%zu p%zu c%zu s%zu cu%zu pigs%zu\n", life.classWalkers(0).size(), life.classWalkers(1).size(),
                life.classWalkers(2).size(), life.children().size(), life.specials().size(), life.customers().size(),
                life.pigs().size());
    for (int i = 0; i < 50; ++i) {
        frame(0.1f);
    }
    std::printf("walkers r%zu w%zu p%zu c%zu s%zu cu%zu d%zu pigs%zu ticks %zu\n", life.classWalkers(0).size(),
                life.classWalkers(1).size(), life.classWalkers(2).size(), life.children().size(),
                life.specials().size(), life.customers().size(), life.dogs().size(), life.pigs().size(), ticksPosted());
}

} // namespace
