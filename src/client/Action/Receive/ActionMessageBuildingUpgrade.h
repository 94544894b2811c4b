/*
 * Carries references to a trader and a building, and on execution only signals the GUI.
 */
#pragma once
#include "client/Action/Receive/ClientOnlyAction.h"
#include "core/RefPtr.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Trader.h"

namespace Client {

// A trader's building was upgraded: the local player's buildings screens hear of it.
class ActionMessageBuildingUpgrade : public ClientOnlyAction<ActionMessageBuildingUpgrade> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MessageBuildingUpgrade;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionMessageBuildingUpgrade(ClientData* client) : ReceivedAction(client) {}

    // Self is a template parameter, so one list can serve const and non-const objects. A visitor
    // that works in sequence meets the trader first, and swapping the two lines would change that
    // layout.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_building);
    }

    void execute(Shared::ActionContext& context) override;

    Database::Trader* trader() const { return m_trader.get(); }
    Database::Building* building() const { return m_building.get(); }

private:
    Core::RefPtr<Database::Trader> m_trader;
    // May be empty, which execute tests before it signals.
    Core::RefPtr<Database::Building> m_building;
};

} // namespace Client
