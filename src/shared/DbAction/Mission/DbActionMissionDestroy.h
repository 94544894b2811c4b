#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

namespace Database {
class Mission;
}

namespace Shared {

// The removal of a mission: it leaves both mission lists of its trader's world and lets go of
// what it holds; its network id is freed on both sides.
class DbActionMissionDestroy : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::MissionDestroy;

    DbActionMissionDestroy(); // for the reader
    explicit DbActionMissionDestroy(Database::Mission* mission);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

protected:
    ~DbActionMissionDestroy() override;

private:
    Core::RefPtr<Database::Mission> m_mission;
};

} // namespace Shared
