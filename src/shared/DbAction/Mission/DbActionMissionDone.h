#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

namespace Database {
class Mission;
}

namespace Shared {

// The end of a mission: it moves from the running to the finished missions of its trader's
// world, succeeded or failed.
class DbActionMissionDone : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::MissionDone;

    DbActionMissionDone(); // for the reader
    DbActionMissionDone(Database::Mission* mission, bool success);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

protected:
    ~DbActionMissionDone() override;

private:
    Core::RefPtr<Database::Mission> m_mission;
    bool m_success = false;
};

} // namespace Shared
