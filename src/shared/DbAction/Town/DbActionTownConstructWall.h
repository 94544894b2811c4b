#pragma once
#include "core/RefPtr.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A town's finished wall: committed gate roads replace the old ones, each ring level keeps its
// newer gate building, the wall ring runs from the new gate, the pending gate splines take
// their slots and the street area follows them.
// town: held id, 0xFFFFFFFF when the writer holds none
class DbActionTownConstructWall : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownConstructWall;
    static constexpr std::uint32_t kWallBuiltFlag = 0x40;

    DbActionTownConstructWall();
    explicit DbActionTownConstructWall(Database::Town* town);

    void apply();
    void execute(ActionContext&) override { apply(); }
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Town> m_town;
};

} // namespace Shared
