#pragma once
#include "core/RefPtr.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A town's finished wall: committed gate roads replace the old ones, each ring level keeps its
// newer gate building, the wall ring runs from the new gate, the pending gate splines take
// their slots and the street area follows them.
class DbActionTownConstructWall : public FieldAction<DbActionTownConstructWall> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownConstructWall;

    DbActionTownConstructWall() = default;
    explicit DbActionTownConstructWall(Database::Town* town);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // The writer sends 0xFFFFFFFF, not 0, for a town it holds no id for.
        v.custom(self, writeTown, readTown);
    }

    void apply(const DataMgr& rules);
    void execute(ActionContext& context) override { apply(context.rules()); }

    Database::Town* town() const { return m_town.get(); }

private:
    static void writeTown(const DbActionTownConstructWall& self, Translation& translation, ActionWriter& out);
    static void readTown(DbActionTownConstructWall& self, Translation& translation, ActionReader& in);

    Core::RefPtr<Database::Town> m_town;
};

} // namespace Shared
