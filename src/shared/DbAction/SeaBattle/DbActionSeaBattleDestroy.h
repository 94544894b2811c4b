#pragma once
#include "core/RefPtr.h"
#include "database/Battles/SeaBattle.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

class SeaMap;

// Closes a sea battle: its kind chooses how the two convoys return (to the sea map, their
// blockade, their port or their town's defence); then the battle is dissolved. The result byte
// is for the follow-up of each side's own class.
class DbActionSeaBattleDestroy : public FieldAction<DbActionSeaBattleDestroy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::SeaBattleDestroy;
    // The outcome flag (the battle's result side) with which B stops where it is, or A keeps its
    // town's defence.
    static constexpr std::uint8_t kOutcomeHeld = 1;

    DbActionSeaBattleDestroy() = default;
    DbActionSeaBattleDestroy(Database::SeaBattle* battle, std::uint8_t result);
    ~DbActionSeaBattleDestroy() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // The writer gives an unmapped battle an id to leave under, and the result byte travels
        // only with an id other than 0, even one the reader does not hold.
        v.custom(self, &writeBattle, &readBattle);
    }

    // The effect both sides' classes apply before their own follow-up.
    void apply(ActionContext& context);
    void execute(ActionContext& context) override { apply(context); }

    Database::SeaBattle* battle() const { return m_battle.get(); }
    std::uint8_t result() const { return m_result; }

private:
    static void writeBattle(const DbActionSeaBattleDestroy& self, Translation& translation, ActionWriter& out);
    static void readBattle(DbActionSeaBattleDestroy& self, Translation& translation, ActionReader& in);
    void returnParties(SeaMap& seaMap, Database::SeaBattle& battle);

    Core::RefPtr<Database::SeaBattle> m_battle;
    std::uint8_t m_result = 0;
};

} // namespace Shared
