#pragma once
#include "shared/DbAction/ActionContext.h"

namespace Database {
class World;
}

namespace Server {

class SendActionQueue;
class ServerData;

// What the server's rules and requests act on: the server's action context (its sea map,
// Translation, rule tables, navigation map, name manager and random generator) with the running
// world and the queue the rules' actions go out by. The server owns it and hands it to every
// request it executes; what the context does not carry yet is reached through server().
class RuleContext : public Shared::ActionContext {
public:
    RuleContext(ServerData& server, Shared::SeaMap* seaMap, Shared::Translation* translation,
                const Shared::DataMgr& rules, Core::MT19937& random)
        : Shared::ActionContext(seaMap, translation, &rules, &random), m_server(server)
    {
    }

    // The server's context that a request's execute receives; a request executed with another
    // side's context is a fault of the program: a fatal report.
    static RuleContext& of(Shared::ActionContext& context);

    // The running world; a rule applied without one is a fatal report.
    Database::World& world() const;
    // The queue the rules' actions go out by.
    SendActionQueue& actions() const;
    ServerData& server() const { return m_server; }

private:
    ServerData& m_server;
};

} // namespace Server
