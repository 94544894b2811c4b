#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class Town;
class TownBattle;
} // namespace Database

namespace Shared {

// The end of a siege: the surviving soldiers return to the sovereign's entry for the town, and
// battle, town and sovereign let go of each other.
class DbActionTownBattleRemove : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownBattleRemove;

    DbActionTownBattleRemove(); // for the reader
    // Holds the town's running battle and counts its soldiers still standing.
    explicit DbActionTownBattleRemove(Database::Town* town);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    std::uint16_t survivors() const { return m_survivors; }

protected:
    ~DbActionTownBattleRemove() override;

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::TownBattle> m_battle;
    std::uint16_t m_survivors = 0;
};

} // namespace Shared
