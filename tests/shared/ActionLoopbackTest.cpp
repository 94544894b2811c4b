/*
 * Runs server actions through a loopback and checks that the client's copy of the world ends up
 * like the server's. A test builds the world first, calls start to make the loopback from it,
 * pushes actions, which execute on the server side at once, and then runs them over to the client.
 * Equality is judged by the save forms and the id tables, and global counters show how often each
 * side's hooks ran. The last test changes members that are not saved, to show that the comparison
 * notices those too.
 */
#include "support/ActionLoopback.h"

#include "shared/DbAction/Net/DbActionNetChat.h"
#include "shared/DbAction/Net/DbActionNetClient.h"
#include "shared/DbAction/Net/DbActionNetKick.h"
#include "shared/DbAction/Net/DbActionNetServer.h"
#include "shared/DbAction/Net/DbActionNetServerInfo.h"
#include "support/SampleActions.h"

#include "DbAction/TownWorldFixture.h"
#include "SampleFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Samples::Town;
using Samples::World;
using TestSupport::ClientDbUpdate;
using TestSupport::ServerDbUpdate;

class ActionLoopbackTest : public SharedTest::SampleFixture {
protected:
    void SetUp() override
    {
        SampleFixture::SetUp();
        world = Samples::smallWorld();
        // The counters are global and keep their values between tests, so exact counts need a
        // fresh start.
        TestSupport::g_clientNotifications = 0;
        TestSupport::g_serverBookkeeping = 0;
    }
    void TearDown() override
    {
        // The loopback was made from the world, so it goes first, before the world is taken apart.
        loop.reset();
        Database::takeApart(world.get());
        world.reset();
        SampleFixture::TearDown();
    }

    TestSupport::ActionLoopback& start()
    {
        // The new loopback is built before the assignment destroys an old one. A test that starts
        // a second time therefore has to reset loop beforehand.
        loop = std::make_unique<TestSupport::ActionLoopback>(*world);
        Samples::addSampleCreators(loop->receiveQueue());
        return *loop;
    }

    // at() throws for a town the client does not have, instead of reading past the end.
    Town& clientTown(std::size_t i) const { return *loop->clientRootAs<World>().towns.at(i); }

    Core::RefPtr<World> world;
    std::unique_ptr<TestSupport::ActionLoopback> loop;
};

TEST_F(ActionLoopbackTest, BothSidesStartAlike)
{
    auto& l = start();
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
    // The world itself and its two towns.
    EXPECT_EQ(l.serverTranslation().size(), 3u);
    EXPECT_NE(&l.clientRoot(), world.get());
}

TEST_F(ActionLoopbackTest, ARecordIsCreatedChangedAndRemovedAlikeOnBothSides)
{
    auto& l = start();
    auto* create = new ServerDbUpdate<Samples::TownCreate>(world.get(), 300, "Visby");
    // The town is fetched from the action before the push, because the later actions need it as
    // their target.
    Town* visby = create->town();
    l.push(create);
    EXPECT_EQ(world->towns.size(), 3u) << "executed when pushed";
    l.push(new ServerDbUpdate<Samples::TownChange>(visby, 450, 61));
    l.push(new ServerDbUpdate<Samples::TownChange>(world->towns[0].get(), 1, 2));
    l.run();
    // One creation and two changes make three calls on each side.
    EXPECT_EQ(TestSupport::g_serverBookkeeping, 3);
    EXPECT_EQ(TestSupport::g_clientNotifications, 3);
    ASSERT_EQ(loop->clientRootAs<World>().towns.size(), 3u);
    EXPECT_EQ(clientTown(2).wealth, 450u);
    EXPECT_EQ(clientTown(2).name, world->towns[2]->name);
    EXPECT_EQ(clientTown(2).id(), visby->id());
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());

    l.push(new ServerDbUpdate<Samples::TownRemove>(world.get(), visby));
    // The first removal has already been carried out when this argument is evaluated. The new town
    // stood last, so index 0 is still the same town as before.
    l.push(new ServerDbUpdate<Samples::TownRemove>(world.get(), world->towns[0].get()));
    l.run();
    EXPECT_EQ(world->towns.size(), 1u);
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
    // Three towns less two removed leave one, and the world makes it two entries.
    EXPECT_EQ(l.clientTranslation().size(), 2u);
}

TEST_F(ActionLoopbackTest, APeersStreamReadsCheckedAlike)
{
    auto& l = start();
    auto* create = new ServerDbUpdate<Samples::TownCreate>(world.get(), 5, "Riga");
    Town* riga = create->town();
    l.push(create);
    l.push(new ServerDbUpdate<Samples::TownChange>(riga, 6, 7));
    // Unlike run, this returns a result, so a refused stream shows up as a failed assertion with
    // its description.
    const Shared::ActionStreamResult result = l.runFromPeer();
    ASSERT_TRUE(result.ok()) << result.describe();
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(ActionLoopbackTest, NetworkActionsPassWithoutTouchingEitherDatabase)
{
    auto& l = start();
    Shared::ClientInfo info;
    info.setName(u"Ann", 3);
    Core::WideString line;
    line.assignUtf8("ahoy");
    Shared::ServerWorldFigures figures;
    // One empty entry, so that the list in the figures travels with a content and not just as a
    // count of zero.
    figures.playerTraders.push_back({});
    l.push(new Shared::DbActionNetClient(info, 1, 2));
    l.push(new Shared::DbActionNetChat(1, line));
    l.push(new Shared::DbActionNetKick(42, 0));
    l.push(new Shared::DbActionNetServer(0, 1, 3, 4, "host", false));
    l.push(new Shared::DbActionNetServerInfo(9, &figures, line, 2, 0, false, 0));
    const std::size_t before = l.serverTranslation().size();
    std::vector<std::uint8_t> stream;
    ASSERT_TRUE(l.runFromPeer(&stream).ok());
    EXPECT_FALSE(stream.empty());
    // One notification for each of the five actions pushed, even though none of them changes a
    // record.
    EXPECT_EQ(TestSupport::g_clientNotifications, 5);
    EXPECT_EQ(l.serverTranslation().size(), before);
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
}

// The save form leaves out the buildings' row links and their places in the town's building
// chain, the chain's head and the change word of a mission's objects; the loopback compares
// them side by side, so a client that differs in one of them alone does not pass.
class LoopbackUnsavedMembers : public ActionTest::TownWorldFixture {};

TEST_F(LoopbackUnsavedMembers, ADifferenceOnlyInAMemberNoSaveFormCarriesShows)
{
    const auto left = addBuilding(0, 0, 20);
    const auto right = addBuilding(12, 0, 20);
    // The buildings are linked both ways, so the right one's slot 0 is not empty and clearing it
    // on the client makes a real difference.
    left->setLink(right.get(), 1);
    right->setLink(left.get(), 0);
    world->missionBlock().missions.emplace_back(Core::makeRef<Database::Mission>());
    // Finds the client's counterpart through the server record's id. It reads loop when it is
    // called, so it works with the loopback of the current round.
    const auto clientOf = [this](const Database::Data& record) {
        return loop->clientTranslation().find(record.id());
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a row link", [&] { dynamic_cast<Database::Building&>(*clientOf(*right)).links[0] = nullptr; }},
        {"a chain neighbour", [&] { dynamic_cast<Database::Building&>(*clientOf(*left)).chainNext = nullptr; }},
        {"the chain head", [&] { clientTown().map.unlinkHead(clientTown().map.specialBuilding()); }},
        {"a mission's change word",
         [&] {
             auto& mission = *loop->clientRootAs<Database::World>().missionBlock().missions[0];
             mission.objects().changeWord |= Database::MissionObjects::kValueChanged;
         }},
    };
    for (const auto& c : cases) {
        // Each round starts with a fresh client, so exactly one difference exists at a time.
        loop.reset(); // a loopback lets go of the ids it numbered
        auto& l = start();
        // Without this check, a difference that was there from the start could pass for the one
        // made below.
        ASSERT_TRUE(l.sameSaveForms()) << c.what;
        c.change();
        const ::testing::AssertionResult same = l.sameSaveForms();
        EXPECT_FALSE(same) << c.what;
        // The message has to come from the comparison of unsaved members; a difference in the save
        // forms would also give a failure, but for the wrong reason.
        EXPECT_NE(std::string(same.message()).find("members not saved differ"), std::string::npos)
            << c.what << ": " << same.message();
    }
}

} // namespace
