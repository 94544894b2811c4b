/*
 * Recovers the server's context from a generic action context and asks the simulation for the
 * world on every call, so no world pointer is held here between games.
 */
#include "server/Engine/RuleContext.h"

#include "core/Report.h"
#include "server/Engine/Simulation.h"

namespace Server {

RuleContext& RuleContext::of(Shared::ActionContext& context)
{
    // The pointer cast gives null for another side's context, where a reference cast would throw.
    auto* rules = dynamic_cast<RuleContext*>(&context);
    if (rules == nullptr) {
        CORE_ERROR(kContextErrorCode, "Server::RuleContext::of", "a request executed outside the server");
    }
    return *rules;
}

Database::World& RuleContext::world() const
{
    Database::World* world = m_simulation.world();
    if (world == nullptr) {
        CORE_ERROR(kContextErrorCode, "Server::RuleContext::world", "no world to apply the rule to");
    }
    return *world;
}

Database::World* RuleContext::currentWorld() const { return m_simulation.world(); }

std::uint32_t RuleContext::currentStep() const { return m_simulation.currentStep(); }

} // namespace Server
