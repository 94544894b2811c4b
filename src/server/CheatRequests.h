#pragma once
// The developers' test command: one request whose numeric sub-command changes the running world
// directly (money, reputation, goods, ships and convoys, sea battles, town events, missions,
// storms, regions, family events). It reports nothing back; its effects reach the clients through
// the actions it queues and the change synchronisation of the records it changes.
//
// Who may ask: only the host's own in-process client, and only in a build made with developer
// commands (MERCHANT_DEVELOPER_COMMANDS); a peer's stream carrying it is refused whole, and in any
// other build it does nothing.
#include "server/ServerRequest.h"

#include "core/RefPtr.h"

#include <cstdint>

namespace Database {
class Convoy;
class SeaBattle;
class Town;
class Trader;
} // namespace Database

namespace Server {

// Whether this build runs the developer command at all.
bool developerCommandsBuilt();

class ServerActionCheat final : public FieldRequest<ServerActionCheat> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::Cheat;

    ServerActionCheat();
    ServerActionCheat(std::uint32_t command, Database::Trader* trader, Database::SeaBattle* battle,
                      Database::Convoy* convoy, Database::Town* town, std::int32_t value, std::uint8_t byte);
    ~ServerActionCheat() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_command);
        v.ref(self.m_trader);
        v.ref(self.m_battle);
        v.ref(self.m_convoy);
        v.ref(self.m_town);
        v.field(self.m_value);
        v.field(self.m_byte);
    }

    void execute(Shared::ActionContext& context) override;

    std::uint32_t command() const { return m_command; }
    std::int32_t value() const { return m_value; }
    std::uint8_t byte() const { return m_byte; }
    Database::Trader* trader() const { return m_trader.get(); }
    Database::SeaBattle* battle() const { return m_battle.get(); }
    Database::Convoy* convoy() const { return m_convoy.get(); }
    Database::Town* town() const { return m_town.get(); }

private:
    std::uint32_t m_command = 0;
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::SeaBattle> m_battle;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Town> m_town;
    std::int32_t m_value = 0;
    std::uint8_t m_byte = 0;
};

} // namespace Server
