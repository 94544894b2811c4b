#pragma once
#include "shared/DbAction/ActionContext.h"

#include <cstdint>

namespace Database {
class World;
}

namespace Server {

class SendActionQueue;
class Simulation;

// What the server's rules and requests act on: the server's action context (its sea map,
// Translation, rule tables, navigation map, name manager and random generator) with the running
// world and the queue the rules' actions go out by. The server owns it and hands it to every
// request it executes. A rule that needs no more than this takes a RuleContext&; one that needs
// the server's other parts (its clients, events, missions, the server's own sea map) takes the
// server (ServerData&), whose context() this is.
class RuleContext : public Shared::ActionContext {
public:
    RuleContext(const Simulation& simulation, SendActionQueue& actions, Shared::SeaMap* seaMap,
                Shared::Translation* translation, const Shared::DataMgr& rules, Core::MT19937& random)
        : Shared::ActionContext(seaMap, translation, &rules, &random), m_simulation(simulation), m_actions(actions),
          m_random(random)
    {
    }

    // The server's context that a request's execute receives; a request executed with another
    // side's context is a fault of the program: a fatal report.
    static RuleContext& of(Shared::ActionContext& context);

    // The running world; a rule applied without one is a fatal report.
    Database::World& world() const;
    // The running world, none between games.
    Database::World* currentWorld() const;
    // The running world's step, 0 without a world.
    std::uint32_t currentStep() const;
    // The queue the rules' actions go out by.
    SendActionQueue& actions() const { return m_actions; }
    // The server's random generator itself (the action context holds it as a pointer).
    Core::MT19937& random() const { return m_random; }

private:
    const Simulation& m_simulation;
    SendActionQueue& m_actions;
    Core::MT19937& m_random;
};

} // namespace Server
