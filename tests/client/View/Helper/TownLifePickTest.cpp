// The town-life manager with the town view's helpers around it: the hover pick, the siege's
// turning back, and the walkers' objects in a registry.
#include "TownLifeFixture.h"

#include "client/View/Object/Objects.h"
#include "client/View/View.h"
#include "components/Object.h"
#include "core/Messaging/MessageCentral.h"
#include "database/Battles/TownBattle.h"
#include "database/Geometry/ConvexPolygon.h"
#include "support/ReplacedInstance.h"

namespace {

using namespace TownLifeTest;
using Client::CitizenBase;

// A view whose cursor pixels are the ground's map x and z.
class FlatView final : public Client::View {
public:
    void init(Client::ClientData*) override {}
    void release() override {}
    void render() override {}
    bool screenToGround(float x, float y, Render::Vector4& world) override
    {
        // The cursor's y becomes the ground's z, so a test can aim at a walker by passing its x
        // and z as pixels.
        world = {x, 0.0f, y, 1.0f};
        return true;
    }
    // Ground and map share the same coordinates here, and both conversions succeed, so the outcome
    // of a pick depends on the distances alone.
    bool worldToMap(const Render::Vector4& world, Render::Vector4& map) override
    {
        map = world;
        return true;
    }
};

class TownLifePickTest : public TownLifeFixture {
protected:
    // Puts the cursor dx units beside the walker along x and runs one pick. The answer comes back
    // through the town info proxy, which is why it is read there and not from the call.
    const CitizenBase* pickAt(const CitizenBase& walker, float dx)
    {
        client.proxies.townInfo().setCursor(walker.position.x + dx, walker.position.z);
        FlatView view;
        life.nearestWalker(view);
        return client.proxies.townInfo().nearestWalker();
    }
};

TEST_F(TownLifePickTest, TheHoverPickFindsPeopleButNotBeggarsDogsOrAnimals)
{
    // The quota, the plague flag, the single stall and the growth are set before init so that
    // beggars, dogs, rats and pigs all turn up in one town.
    client.config.data.dogQuota = 1.0f;
    town->status.flagWord = 0x4;
    buildTown(1);
    setPopulation(1000, 250, 250, 500, 30);
    life.init(town.get(), &client, nullptr);
    for (int i = 0; i < 20; ++i) {
        frame(0.125f);
    }
    // Each of the four lists must have someone in it, or the check on ignored walkers would prove
    // less than it says.
    ASSERT_FALSE(life.beggars().empty());
    ASSERT_FALSE(life.dogs().empty());
    ASSERT_FALSE(life.rats().empty());
    ASSERT_FALSE(life.pigs().empty());
    client.proxies.townInfo().cursorInfo().hover = true;

    const CitizenBase& townsman = *life.classWalkers(2).front();
    EXPECT_EQ(pickAt(townsman, 0.0f), &townsman);
    // Only an answer is asked for, not this very walker: at 9.9 units off, someone else may stand
    // nearer to the cursor.
    const CitizenBase* near = pickAt(townsman, 9.9f);
    ASSERT_NE(near, nullptr) << "within ten units";
    const CitizenBase* far = pickAt(townsman, 2000.0f);
    EXPECT_EQ(far, nullptr);

    // Whoever stands at the cursor, the pick never answers a beggar, a dog or an animal.
    std::vector<const CitizenBase*> ignored;
    for (const auto& w : life.beggars()) {
        ignored.push_back(w.get());
    }
    for (const auto& w : life.dogs()) {
        ignored.push_back(w.get());
    }
    for (const auto& w : life.rats()) {
        ignored.push_back(w.get());
    }
    for (const auto& w : life.pigs()) {
        ignored.push_back(w.get());
    }
    for (const CitizenBase* walker : ignored) {
        const CitizenBase* picked = pickAt(*walker, 0.0f);
        EXPECT_NE(picked, walker);
        // No answer is fine, and so is a person who happens to stand within reach of the beggar or
        // animal; only the kind of that person is checked.
        if (picked != nullptr) {
            EXPECT_TRUE(picked->kind <= CitizenBase::kChild || picked->kind == CitizenBase::kSpecial);
        }
    }
    // Without the hover flag the proxy keeps its last answer.
    client.proxies.townInfo().cursorInfo().hover = false;
    // The proxy is emptied first, so an answer written in spite of the missing flag would show as
    // a walker.
    client.proxies.townInfo().setNearestWalker(nullptr);
    FlatView view;
    life.nearestWalker(view);
    EXPECT_EQ(client.proxies.townInfo().nearestWalker(), nullptr);
}

TEST_F(TownLifePickTest, WhenASiegeBeginsWalkersCrossingIntoTheStreetsTurnBack)
{
    buildTown();
    life.init(town.get(), &client, nullptr);
    // One ordinary frame without a battle, so that the siege begins between two updates.
    frame(0.125f);
    // Every route's end lies on a street piece, and no other point does.
    town->map.clearStreetPolygons();
    std::vector<Vector2> ends;
    // Counted references keep these walkers alive even if the manager drops them in the next
    // frame, so their kind can still be read.
    std::vector<Core::RefPtr<Client::Protagonist>> walkers;
    for (std::int32_t k = 0; k < 3; ++k) {
        for (const auto& walker : life.classWalkers(k)) {
            if (walker->target() > 1) {
                walkers.push_back(walker);
            }
        }
    }
    ASSERT_FALSE(walkers.empty());
    std::vector<std::vector<Vector2>> before;
    for (const auto& walker : walkers) {
        // A copy of the route as it was before the siege, since turning round may change the
        // walker's own. Routes are held end first: front() is where the walker is heading, back()
        // is where it set out.
        before.push_back(walker->route());
        const Vector2 first = walker->route().front();
        auto piece = std::make_shared<Database::ConvexPolygon>();
        // A square one unit wide, centred on the route's end.
        std::vector<Vector2> square = {{first.x - 0.5f, first.y - 0.5f}, {first.x + 0.5f, first.y - 0.5f},
                                       {first.x + 0.5f, first.y + 0.5f}, {first.x - 0.5f, first.y + 0.5f}};
        piece->setFromPoints(square, false);
        town->map.addStreetPolygon(piece);
    }
    town->townBattle = Core::makeRef<Database::TownBattle>();
    // No time passes in this frame, so the walkers turn because the battle has appeared and not
    // because they walked on.
    frame(0.0f);
    for (std::size_t i = 0; i < walkers.size(); ++i) {
        const auto& walker = *walkers[i];
        // A walker that has finished has no way back to check.
        if (walker.kind == CitizenBase::kFinished) {
            continue;
        }
        std::array<float, 2> destination{};
        ASSERT_TRUE(walker.destination(destination));
        const Vector2 start = before[i].back();
        // Turned round: it walks back to where its route began.
        EXPECT_NEAR(destination[0], start.x, 1e-4f);
        EXPECT_NEAR(destination[1], start.y, 1e-4f);
    }
    // The battle and the pieces are taken away again, so TearDown finds the town without them.
    town->townBattle = nullptr;
    town->map.clearStreetPolygons();
}

TEST_F(TownLifePickTest, EveryWalkerHasItsObjectInTheRegistryUntilItLeaves)
{
    // Declared ahead of the registry, so it is destroyed after it and stays in place for the whole
    // life of the registry.
    const TestSupport::ReplacedInstance<Core::MessageCentral> central(Core::makeRef<Core::MessageCentral>().get());
    auto registry = Core::makeRef<Client::Objects>();
    registry->init(&client, false);
    client.config.data.dogQuota = 1.0f;
    town->status.flagWord = 0x4;
    buildTown(1);
    setPopulation(1000, 250, 250, 500, 30);
    // From here on the same registry goes into init, update, refill and clear, since that is where
    // the walkers' objects are entered and removed.
    life.init(town.get(), &client, registry.get());

    // Collects the walkers of all lists anew at each call, as the lists change from frame to
    // frame. The rat catcher is not among them.
    auto everyWalker = [this] {
        std::vector<CitizenBase*> all;
        auto add = [&all](const auto& list) {
            for (const auto& walker : list) {
                all.push_back(walker.get());
            }
        };
        for (std::int32_t k = 0; k < 3; ++k) {
            add(life.classWalkers(k));
        }
        add(life.children());
        add(life.specials());
        add(life.customers());
        add(life.beggars());
        add(life.dogs());
        add(life.pigs());
        add(life.rats());
        return all;
    };
    // Holding references keeps the walkers of the first frame readable after the manager has let
    // them go, which the count of finished ones below depends on.
    std::vector<Core::RefPtr<CitizenBase>> first;
    for (int i = 0; i < 200; ++i) {
        // The clock is moved by hand because the fixture's frame passes no registry to update. The
        // 200 steps come to 25 seconds, time enough for some walkers to finish.
        now += 0.125;
        client.time.seconds = static_cast<float>(now);
        client.time.ticks = static_cast<std::uint64_t>(now * static_cast<double>(kFrequency));
        life.update(registry.get(), false);
        if (i == 0) {
            for (CitizenBase* walker : everyWalker()) {
                first.emplace_back(walker);
            }
        }
    }
    const std::vector<CitizenBase*> all = everyWalker();
    ASSERT_FALSE(all.empty());
    for (CitizenBase* walker : all) {
        EXPECT_NE(registry->find(registry->serialOf(walker)), nullptr) << walker->kind;
    }
    std::size_t gone = 0;
    for (const auto& walker : first) {
        if (walker->kind == CitizenBase::kFinished) {
            ++gone;
            EXPECT_EQ(registry->find(registry->serialOf(walker.get())), nullptr);
        }
    }
    // Without at least one finished walker, the check that objects leave the registry would never
    // have run.
    EXPECT_GT(gone, 0u);

    // The customers' objects let go of them with their removal: their dogs follow at the next tick.
    ASSERT_FALSE(life.dogs().empty());
    // The test's own references would otherwise keep removed walkers alive, and the dogs' owners
    // with them.
    first.clear();
    // A factor of zero leaves no citizens wanted, so the refill takes away those that are there.
    client.options.current.values.townView.citizenFactor = 0.0f;
    life.refill(registry.get());
    // An eighth of a second is one tick at the fixture's speed, the one the dogs need to follow.
    now += 0.125;
    client.time.seconds = static_cast<float>(now);
    life.update(registry.get(), false);
    EXPECT_TRUE(life.dogs().empty());
    life.clear(registry.get());
    for (CitizenBase* walker : all) {
        EXPECT_EQ(registry->find(registry->serialOf(walker)), nullptr);
    }
    // The registry is shut down only after clear has taken the walkers' objects out of it.
    registry->shutdown();
}

} // namespace
