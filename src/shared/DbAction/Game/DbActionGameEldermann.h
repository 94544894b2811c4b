/*
 * Carries the choice of a trader as the world's elder man, together with the time of the next
 * election. Executing needs both the world and the trader, or nothing happens.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// Names the world's elder man.
class DbActionGameEldermann : public FieldAction<DbActionGameEldermann> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GameEldermann;

    DbActionGameEldermann() = default;
    // The next election is the world step of the server's following election.
    DbActionGameEldermann(Database::World* world, Database::Trader* trader, std::int32_t nextElection);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_world);
        v.ref(self.m_trader);
        // Sent along with the two records, though execute does not use it.
        v.field(self.m_nextElection);
    }

    void execute(ActionContext& context) override;

    // The way for other code to get the election step, since execute stores it nowhere.
    std::int32_t nextElection() const { return m_nextElection; }

    Database::World* world() const { return m_world.get(); }
    Database::Trader* trader() const { return m_trader.get(); }

private:
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::Trader> m_trader;
    std::int32_t m_nextElection = 0;
};

} // namespace Shared
