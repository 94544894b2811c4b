#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class SeaBattle;
}

namespace Shared {

class SeaMap;

// Closes a sea battle: its kind chooses how the two convoys return (to the sea map, their
// blockade, their port or their town's defence); then the battle is dissolved. The result byte
// is for the follow-up of each side's own class.
class DbActionSeaBattleDestroy : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::SeaBattleDestroy;
    // The outcome flag (the battle's result side) with which B stops where it is, or A keeps its
    // town's defence.
    static constexpr std::uint8_t kOutcomeHeld = 1;

    explicit DbActionSeaBattleDestroy(SeaMap* seaMap = nullptr);
    DbActionSeaBattleDestroy(SeaMap* seaMap, Database::SeaBattle* battle, std::uint8_t result);
    ~DbActionSeaBattleDestroy() override;

    // The effect both sides' classes apply before their own follow-up.
    void apply();
    void execute(ActionContext&) override { apply(); }
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    Database::SeaBattle* battle() const { return m_battle.get(); }
    std::uint8_t result() const { return m_result; }

private:
    void returnParties(Database::SeaBattle& battle);

    SeaMap* m_seaMap;
    Core::RefPtr<Database::SeaBattle> m_battle;
    std::uint8_t m_result = 0;
};

} // namespace Shared
