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
        v.id(self.m_mission);
        v.field(self.m_success);
    }

    void execute(ActionContext& context) override;

    Database::Mission* mission() const { return m_mission.get(); }

protected:
    ~DbActionMissionDone() override;

private:
    Core::RefPtr<Database::Mission> m_mission;
    bool m_success = false;
};

} // namespace Shared
