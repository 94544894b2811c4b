// Town life on a town of the bundled data set: targets, ticks, the walkers' routes and the
// market, with a seeded generator and a clock the tests move.
#include "TownLifeFixture.h"

#include <set>

namespace {

using namespace TownLifeTest;
using Client::CitizenBase;
using Client::CitizenMgr;
using Client::Customer;
using Client::Protagonist;

// The fixture's town, client, clock and `life` manager serve every test but the seed test, which
// drives a manager of its own. Most tests follow one order: set the config, build the town, set
// the population, call init, then step frames. The config values used at entry must therefore be
// set before init.
class CitizenMgrTest : public TownLifeFixture {
protected:
    // Shares that floats hold exactly: the rest is half of the walkers.
    void exactShares()
    {
        // The three shares add up to 0.5, so the class walkers get the other half. With 1000
        // people and factor 1, c is 500: 125 children, 62 specials and 62 customers (62.5 cut
        // down), and 250 for the classes.
        auto& data = client.config.data;
        data.childrenShare = 0.25f;
        data.specialShare = 0.125f;
        data.marketShare = 0.125f;
        data.citizenFaktor = 0.5f;
    }

    template <class List>
    static void expectOnRoutes(const List& list, const char* what)
    {
        // The ASSERT leaves only this helper on a failure; the calling test goes on. An empty list
        // passes, so tests that need walkers must check the size themselves.
        for (const auto& walker : list) {
            ASSERT_NE(walker->kind, CitizenBase::kFinished) << what << ": finished walkers leave their list";
            // Routes are flat lines on the ground, so the height y is left out and z becomes the
            // second coordinate.
            const Vector2 at{walker->position.x, walker->position.z};
            EXPECT_LT(distanceToPolyline(at, walker->route()), 1e-4f) << what;
        }
    }
};

TEST_F(CitizenMgrTest, TargetsFollowThePopulationTheOptionAndTheStatus)
{
    exactShares();
    struct Case {
        const char* what;
        std::uint32_t total, rich, wealthy, poor;
        float citizenFactor;
        float max;
        std::uint32_t status;
        CitizenMgr::Targets expected;
    };
    // c = P x 0.5 x factor, at most Max; children c/4, specials and customers c/8, rest c/2;
    // pigs (mood 4 + 1) x 0.05 x c / 7; rats c/2 during the rat plague.
    const std::vector<Case> cases = {
        {"ordinary town", 1000, 250, 250, 500, 1.0f, 1000.0f, 0, {62, 62, 126, 125, 62, 62, 12, 0, 17}},
        {"rat plague", 1000, 250, 250, 500, 1.0f, 1000.0f, 0x4, {62, 62, 126, 125, 62, 62, 12, 250, 17}},
        {"plague: no market", 1000, 250, 250, 500, 1.0f, 1000.0f, 0x2, {62, 62, 126, 125, 62, 0, 12, 0, 17}},
        {"half the option", 1000, 250, 250, 500, 0.5f, 1000.0f, 0, {31, 31, 63, 62, 31, 31, 12, 0, 8}},
        {"capped by Max", 1000, 250, 250, 500, 1.0f, 100.0f, 0, {12, 12, 26, 25, 12, 12, 5, 0, 3}},
        {"option off", 1000, 250, 250, 500, 0.0f, 1000.0f, 0x4, {}},
        {"nobody lives there", 0, 0, 0, 0, 1.0f, 1000.0f, 0x4, {}},
    };
    // In the ordinary town the 250 class walkers split into 250 x 250 / 1000 = 62 rich and 62
    // wealthy, and the poor take what is left, 126. Pigs come to 5 x 0.05 x 500 / 7 = 17.86, cut
    // to 17.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        setPopulation(each.total, each.rich, each.wealthy, each.poor, 0);
        client.options.current.values.townView.citizenFactor = each.citizenFactor;
        client.config.data.citizenMax = each.max;
        // The flag word is read by init and computeTargets, so it has to be set before both. With
        // the option off or nobody living there, even the rat bit must leave the rat target at 0.
        town->status.flagWord = each.status;
        life.init(town.get(), &client, nullptr);
        // Without buildings the class fill gave up and lowered the class targets: ask again.
        life.computeTargets();
        EXPECT_EQ(life.targets(), each.expected);
        // The same manager is used for the next case, so its state is dropped before init runs
        // again.
        life.clear(nullptr);
    }
}

TEST_F(CitizenMgrTest, TheClassSharesAreIntegerDivisions)
{
    auto& data = client.config.data;
    // With no share for the other groups, the whole capped number of 7 goes to the three classes.
    data.childrenShare = data.specialShare = data.marketShare = 0.0f;
    data.citizenFaktor = 10.0f;
    data.citizenMax = 7.0f; // rest 7
    setPopulation(3, 1, 1, 1, 0);
    life.init(town.get(), &client, nullptr);
    life.computeTargets();
    // 7 x 1 / 3 is 2 for the rich and for the wealthy. The poor are not divided but get the
    // remainder, 7 - 2 - 2 = 3, so the sum stays 7 and no walker is lost to rounding.
    EXPECT_EQ(life.targets().rich, 2);
    EXPECT_EQ(life.targets().wealthy, 2);
    EXPECT_EQ(life.targets().poor, 3);
    EXPECT_EQ(life.targets().beggars, 0);
}

TEST_F(CitizenMgrTest, AnEmptyTownHasNoLife)
{
    // The houses are there and both the growth of 20 and the rat flag ask for beggars and rats, so
    // only the missing population can keep the lists empty.
    buildTown();
    setPopulation(0, 0, 0, 0, 20);
    town->status.flagWord = 0x4;
    life.init(town.get(), &client, nullptr);
    for (int i = 0; i < 30; ++i) {
        frame(0.125f);
    }
    for (std::int32_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(life.classWalkers(k).empty());
    }
    EXPECT_TRUE(life.children().empty());
    EXPECT_TRUE(life.specials().empty());
    EXPECT_TRUE(life.customers().empty());
    EXPECT_TRUE(life.beggars().empty());
    EXPECT_TRUE(life.rats().empty());
    EXPECT_TRUE(life.pigs().empty());
    EXPECT_EQ(life.ratCatcher(), nullptr);
}

TEST_F(CitizenMgrTest, AfterTicksTheGroupsAreFullAndEveryWalkerIsOnItsRoute)
{
    buildTown();
    setPopulation(1000, 250, 250, 500, 0);
    life.init(town.get(), &client, nullptr);
    const CitizenMgr::Targets& targets = life.targets();
    // Without this check a target of 0 would let the size comparisons below pass on empty lists.
    ASSERT_GT(targets.rich, 0);
    EXPECT_EQ(life.classWalkers(0).size(), targets.rich);
    EXPECT_EQ(life.classWalkers(1).size(), targets.wealthy);
    EXPECT_EQ(life.classWalkers(2).size(), targets.poor);
    EXPECT_EQ(life.specials().size(), targets.special);
    EXPECT_EQ(life.pigs().size(), targets.pigs);

    // The references keep the first walkers alive after the manager drops them, so that their kind
    // can still be read at the end.
    std::vector<Core::RefPtr<Protagonist>> first(life.classWalkers(2).begin(), life.classWalkers(2).end());
    for (int i = 0; i < 300; ++i) {
        frame(0.125f);
    }
    // One frame of an eighth of a second makes exactly one tick here; other tests rely on this
    // when they count frames as ticks.
    EXPECT_EQ(ticksPosted(), 300u);
    for (std::int32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        expectOnRoutes(life.classWalkers(k), "class walker");
    }
    expectOnRoutes(life.children(), "child");
    expectOnRoutes(life.specials(), "special");
    expectOnRoutes(life.customers(), "customer");

    // Walkers reach the ends of their routes, leave, and the class fills again.
    std::size_t finished = 0;
    for (const auto& walker : first) {
        // A finished walker must be gone from its list, because the list is refilled by its size
        // and a finished one would block a place.
        if (walker->kind == CitizenBase::kFinished) {
            ++finished;
            const auto& list = life.classWalkers(2);
            EXPECT_EQ(std::find(list.begin(), list.end(), walker), list.end());
        }
    }
    EXPECT_GT(finished, 0u);
    // One walker may be missing, having left in the last tick before its replacement came.
    EXPECT_GE(life.classWalkers(2).size() + 1, targets.poor);
    EXPECT_LE(life.customers().size(), targets.customers);
    for (const auto& dog : life.dogs()) {
        EXPECT_GT(dog->leader()->referenceCount(), 1u);
    }
}

TEST_F(CitizenMgrTest, TheSameSeedGivesTheSameTown)
{
    buildTown();
    // Each run puts back everything the result depends on: the seed, the clock in all three forms
    // and a new manager without carried time or budgets. The frames are stepped by hand because
    // the fixture's frame drives `life`, not this local manager.
    auto positions = [this] {
        client.random.seed(77);
        now = 0.0;
        client.time.seconds = 0.0f;
        client.time.ticks = 0;
        Client::CitizenMgr fresh;
        fresh.init(town.get(), &client, nullptr);
        for (int i = 0; i < 40; ++i) {
            now += 0.125;
            client.time.seconds = static_cast<float>(now);
            client.time.ticks = static_cast<std::uint64_t>(now * static_cast<double>(kFrequency));
            fresh.update(nullptr, false);
        }
        // The positions are compared exactly, in list order, so a changed order of random draws
        // shows up even if the groups keep their sizes.
        std::vector<float> out;
        for (std::int32_t k = 0; k < 3; ++k) {
            for (const auto& walker : fresh.classWalkers(k)) {
                out.push_back(walker->position.x);
                out.push_back(walker->position.z);
            }
        }
        for (const auto& pig : fresh.pigs()) {
            out.push_back(pig->position.x);
        }
        fresh.clear(nullptr);
        return out;
    };
    const std::vector<float> once = positions();
    // Two empty results would be equal too, so the first one must hold something.
    EXPECT_FALSE(once.empty());
    EXPECT_EQ(positions(), once);
}

TEST_F(CitizenMgrTest, TicksComeFromTheClockAtTheTickRate)
{
    rules->gameRules.gameSpeeds[2] = 8; // an eighth of a second a tick: frames of sixteenths
    buildTown();
    life.init(town.get(), &client, nullptr);
    struct Step {
        float seconds;
        bool paused;
        std::size_t ticks;
    };
    const std::vector<Step> steps = {
        {1.0f / 16, false, 0}, // half a tick is carried
        {1.0f / 16, false, 1}, // and makes a whole one with the next half
        {1.0f, true, 0},       // paused: nothing runs
        {1.0f / 16, false, 0}, // and nothing is owed afterwards
        {1.0f / 16, false, 1},
        {5.0f / 16, false, 2}, // two and a half
        {1.0f / 16, false, 1},
    };
    // ticksPosted counts since its last call, so this call throws away what init posted.
    ticksPosted();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        // The paused step would be worth 8 ticks. It must drop them rather than add them to the
        // carried time, or the next sixteenth would release them all at once.
        frame(steps[i].seconds, steps[i].paused);
        EXPECT_EQ(ticksPosted(), steps[i].ticks);
    }
    // A clock that runs backwards owes nothing.
    now -= 1.0;
    frame(0.0f);
    EXPECT_EQ(ticksPosted(), 0u);
    // The manager takes over the earlier time, so the next frame is measured from there and does
    // not wait for the clock to catch up.
    EXPECT_FLOAT_EQ(life.lastTime(), static_cast<float>(now));
}

TEST_F(CitizenMgrTest, TheBeggarBudgetSpawnsBelowTheLimitAndResetsAtIt)
{
    exactShares();
    auto& data = client.config.data;
    data.beggarsShare = 0.125f;
    buildTown();
    // Growth 6: two beggars at entry (6 x 3 x 0.125), and one tick adds 6 x 0.125 / 256.
    const float increment = 6.0f * 0.125f / 256.0f;
    struct Case {
        const char* what;
        std::uint8_t beggarsMax;
        float budget;
        std::size_t beggarsAfter;
        float budgetAfter;
    };
    const std::vector<Case> cases = {
        {"room for one more", 12, 0.999f, 3, 0.999f + increment - 1.0f},
        {"more than half the limit walk", 4, 0.999f, 3, 0.0f},
        {"full list", 2, 0.999f, 2, -2.0f * increment},
        {"below one", 12, 0.5f, 2, 0.5f + increment},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // With a limit of 4 the third beggar still comes, but 3 is more than half of 4 and the
        // budget falls to 0. With a limit of 12 the half is 6 and the remainder is kept. At a
        // limit of 2 nobody spawns and the budget goes below zero.
        data.beggarsMax = each.beggarsMax;
        setPopulation(1000, 250, 250, 500, 6);
        life.init(town.get(), &client, nullptr);
        // Each case starts from the same two beggars, so the count after the tick tells whether
        // one spawned.
        ASSERT_EQ(life.beggars().size(), 2u);
        life.setBeggarBudget(each.budget);
        frame(0.125f);
        EXPECT_EQ(life.beggars().size(), each.beggarsAfter);
        EXPECT_FLOAT_EQ(life.beggarBudget(), each.budgetAfter);
        life.clear(nullptr);
    }
}

TEST_F(CitizenMgrTest, WithTheOptionOffRefillEmptiesEveryGroupAndTheDogsFollowNextTick)
{
    client.config.data.dogQuota = 1.0f; // every new customer brings a dog
    buildTown(1); // one stall: no market visits at entry, the customers come frame by frame
    town->status.flagWord = 0x4;
    setPopulation(1000, 250, 250, 500, 30);
    life.init(town.get(), &client, nullptr);
    for (int i = 0; i < 20; ++i) {
        frame(0.125f);
    }
    // These groups must hold someone first, or finding them empty after the refill would prove
    // nothing.
    ASSERT_FALSE(life.dogs().empty());
    ASSERT_FALSE(life.rats().empty());
    ASSERT_FALSE(life.beggars().empty());

    // The option is changed in a running town; refill computes the targets anew and trims the
    // lists to them without another init.
    client.options.current.values.townView.citizenFactor = 0.0f;
    life.refill(nullptr);
    EXPECT_EQ(life.targets(), CitizenMgr::Targets{});
    for (std::int32_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(life.classWalkers(k).empty());
    }
    EXPECT_TRUE(life.children().empty());
    EXPECT_TRUE(life.specials().empty());
    EXPECT_TRUE(life.customers().empty());
    EXPECT_TRUE(life.beggars().empty());
    EXPECT_TRUE(life.rats().empty());
    EXPECT_TRUE(life.pigs().empty());
    for (const std::uint8_t slots : life.stallSlots()) {
        EXPECT_EQ(slots, 0) << "the trimmed customers give their places back";
    }
    EXPECT_FALSE(life.dogs().empty()) << "the dogs go with the next tick";
    // Dogs have no target of their own in the refill; the tick removes those whose customers have
    // gone.
    frame(0.125f);
    EXPECT_TRUE(life.dogs().empty());
}

TEST_F(CitizenMgrTest, WithoutAStallThereAreNoCustomersAndNoDogs)
{
    client.config.data.dogQuota = 1.0f;
    buildTown(0);
    life.init(town.get(), &client, nullptr);
    // Customers are wanted here, so the empty lists come from the missing stall and not from a
    // target of 0.
    ASSERT_GT(life.targets().customers, 0);
    for (int i = 0; i < 50; ++i) {
        frame(0.125f);
    }
    EXPECT_TRUE(life.customers().empty());
    EXPECT_TRUE(life.dogs().empty());
}

TEST_F(CitizenMgrTest, ACustomerFindingEveryPlaceTakenGoes)
{
    auto& data = client.config.data;
    const float market = data.marketShare;
    // With no market share at entry, no customer takes a place before the slots are overwritten
    // below.
    data.marketShare = 0.0f;
    buildTown(2);
    life.init(town.get(), &client, nullptr);
    ASSERT_EQ(life.stalls().size(), 2u);
    for (std::uint8_t& slots : life.stallSlots()) {
        slots = CitizenMgr::kAllPlaces;
    }
    data.marketShare = market;
    life.refill(nullptr); // no place for a market visit: nobody starts at a stall
    EXPECT_TRUE(life.customers().empty());

    // The set recognises customers by address. Holding a reference to each one keeps its address
    // from being used again for a later customer, which the set would then take for a known one.
    std::set<Customer*> seen;
    std::vector<Core::RefPtr<Customer>> held;
    std::size_t arrived = 0;
    for (int i = 0; i < 400; ++i) {
        frame(0.125f);
        for (const auto& customer : life.customers()) {
            EXPECT_EQ(customer->state, Customer::kNew) << "nobody reaches a stall";
            if (seen.insert(customer.get()).second) {
                held.push_back(customer);
            }
        }
    }
    for (const auto& customer : held) {
        const auto& list = life.customers();
        // A held customer that is no longer in the list has left. Those still walking when the
        // frames end are not judged.
        if (std::find(list.begin(), list.end(), customer) == list.end()) {
            ++arrived;
            EXPECT_LE(customer->target(), 0) << "a customer leaves only at the end of its way";
        }
    }
    EXPECT_GT(arrived, 0u);
}

TEST_F(CitizenMgrTest, MarketVisitsAreAtLeastTheMinimumWithoutASpread)
{
    auto& data = client.config.data;
    // The visits start at 3, and the first leg takes one, which leaves the 2 expected below.
    data.marketVisitsMin = 3;
    data.marketVisitsMax = 0; // no spread: never a division by it
    buildTown();
    life.init(town.get(), &client, nullptr);
    ASSERT_FALSE(life.customers().empty());
    for (const auto& customer : life.customers()) {
        // fillMarket's customers have used one visit on their first leg.
        EXPECT_EQ(customer->visits, 2);
    }
}

TEST_F(CitizenMgrTest, TheStreetStateIsReadEveryFrameAndForcedOnRequest)
{
    buildTown();
    life.init(town.get(), &client, nullptr);
    EXPECT_EQ(life.streetState().mode(), Client::StreetState::kNormal);
    EXPECT_FALSE(life.junctionWeights().bound());

    // The plague closes the market: customers end their visits after the current leg.
    town->status.flagWord = 0x2;
    // No refill or init is called: the frame alone must notice the changed status and set the
    // customer target to 0.
    frame(0.125f);
    EXPECT_EQ(life.streetState().mode(), Client::StreetState::kPlague);
    EXPECT_EQ(life.targets().customers, 0);
    for (const auto& customer : life.customers()) {
        EXPECT_EQ(customer->visits, 0);
    }
    life.clear(nullptr);
    // The plague flag is still set, so this second init takes the other path from the first one
    // and binds a weight for each junction of the road map.
    life.init(town.get(), &client, nullptr);
    EXPECT_TRUE(life.junctionWeights().bound()) << "a town with the plague binds the weights at entry";
    EXPECT_EQ(life.junctionWeights().entries().size(), town->map.roads().junctionCount());
}

} // namespace
