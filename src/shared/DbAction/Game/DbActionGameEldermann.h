#pragma once
#include "core/RefPtr.h"
#include "database/Trader.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// Names the world's elder man.
class DbActionGameEldermann : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GameEldermann;

    DbActionGameEldermann();
    // The next election is the world step of the server's following election.
    DbActionGameEldermann(Database::World* world, Database::Trader* trader, std::int32_t nextElection);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    std::int32_t nextElection() const { return m_nextElection; }

private:
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::Trader> m_trader;
    std::int32_t m_nextElection = 0;
};

} // namespace Shared
