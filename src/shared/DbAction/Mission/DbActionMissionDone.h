#pragma once
#include "core/RefPtr.h"
#include "database/Traders/Mission.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// The end of a mission: it moves from the running to the finished missions of its trader's
// world, succeeded or failed.
class DbActionMissionDone : public FieldAction<DbActionMissionDone> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::MissionDone;

    DbActionMissionDone() = default;
    DbActionMissionDone(Database::Mission* mission, bool success);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_mission, self.m_missionId);
        v.field(self.m_success);
    }

    void execute(ActionContext& context) override;

    Database::Mission* mission() const { return m_mission.get(); }
    // The mission's id as the stream carried it: a removal read in the same batch ends the
    // record's own id before this action runs.
    std::uint32_t carriedMissionId() const { return m_missionId; }

protected:
    ~DbActionMissionDone() override;

private:
    Core::RefPtr<Database::Mission> m_mission;
    bool m_success = false;
    std::uint32_t m_missionId = 0;
};

} // namespace Shared
