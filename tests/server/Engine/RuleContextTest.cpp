// The server's rule context: the server's own action context, with the running world and the
// queue its rules' actions go out by. A request finds it, and its server, in the context its
// execute receives; what a rule needs and the server was not given is a fatal report, never a
// skipped rule.
#include "server/ServerFixture.h"

#include "database/DatabaseTypes.h"
#include "platform/os/Fatal.h"
#include "server/Engine/RuleContext.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Map/NavMap.h"
#include "shared/Names/NameMgr.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

using ::testing::ExitedWithCode;

class RuleContextTest : public ServerTest::ServerFixture {
protected:
    // m_singletons is already constructed when this body runs, although it is declared below.
    RuleContextTest() { Database::registerDatabaseTypes(m_singletons.library()); }

    TestSupport::FreshSingletons m_singletons;
};

TEST_F(RuleContextTest, ARequestFindsTheServersContextInTheOneItsExecuteReceives)
{
    // Held as the shared base type, as a request's execute gets it, so of() has to find the way
    // back to the server's own context.
    Shared::ActionContext& received = m_server.context();
    Server::RuleContext& context = Server::RuleContext::of(received);
    // The checks here compare addresses: the context must hand out the server's own objects, not
    // copies of them.
    EXPECT_EQ(&context, &m_server.context());
    EXPECT_EQ(&Server::ServerData::of(received), &m_server);
    EXPECT_EQ(&context.actions(), &m_server.sendQueue());
    EXPECT_EQ(context.seaMap(), &m_server.seaMap());
    EXPECT_EQ(context.translation(), &m_server.translation());
    EXPECT_EQ(&context.random(), &m_server.random());
    // Asked through the base class as well, so that shared code and server rules draw from one
    // generator.
    EXPECT_EQ(static_cast<Shared::ActionContext&>(context).random(), &m_server.random());
    EXPECT_EQ(&context.rules(), m_rules.get());
    EXPECT_EQ(&context.navMap(), m_blank.navMap.get());
    EXPECT_EQ(&context.names(), m_blank.names.get());

    // The creator has to be set before createWorld, which calls it to obtain the world.
    m_server.simulation().setWorldCreator([](Server::ServerData&, std::uint32_t step, const Shared::NewGameSettings&) {
        return TestSupport::TestWorld().time(step).town({}).build();
    });
    m_server.simulation().createWorld(0, {});
    // Guards the next check: world() ends the process when there is no world, which would take the
    // whole test run with it.
    ASSERT_NE(m_server.simulation().world(), nullptr);
    EXPECT_EQ(&context.world(), m_server.simulation().world());
    EXPECT_EQ(context.currentWorld(), m_server.simulation().world());
    EXPECT_EQ(context.currentStep(), m_server.simulation().currentStep());

    // A context that belongs to no server. EXPECT_EXIT runs its statement in a child process and
    // checks both the exit code and the reported text, so the test itself carries on afterwards.
    Shared::ActionContext clients;
    EXPECT_EXIT(Server::RuleContext::of(clients), ExitedWithCode(os::kFatalExitCode),
                "a request executed outside the server");
    EXPECT_EXIT(Server::ServerData::of(clients), ExitedWithCode(os::kFatalExitCode),
                "a request executed outside the server");
}

TEST_F(RuleContextTest, BetweenGamesTheContextHasNoWorldAndItsStepIsZero)
{
    // currentWorld() is the form to use where a missing world is normal: it returns null, while
    // world() reports a fatal error.
    EXPECT_EQ(m_server.context().currentWorld(), nullptr);
    EXPECT_EQ(m_server.context().currentStep(), 0u);
}

TEST_F(RuleContextTest, WhatARuleNeedsAndTheServerWasNotGivenIsAFatalReport)
{
    // No world has been created in this test. The cast to void drops a result that is not needed.
    EXPECT_EXIT((void)m_server.context().world(), ExitedWithCode(os::kFatalExitCode),
                "no world to apply the rule to");
    // The fixture supplies both, so they are taken away first.
    m_server.setNavMap(nullptr);
    m_server.setNames(nullptr);
    EXPECT_EXIT((void)m_server.context().navMap(), ExitedWithCode(os::kFatalExitCode),
                "no navigation map to apply the rule with");
    // The sea map reports the missing map in words of its own, so the text tells which of the two
    // callers needed it.
    EXPECT_EXIT((void)m_server.seaMap().navMap(), ExitedWithCode(os::kFatalExitCode),
                "no navigation map to route convoys through");
    EXPECT_EXIT((void)m_server.context().names(), ExitedWithCode(os::kFatalExitCode),
                "no name manager to apply the rule with");
}

} // namespace
