#pragma once
#include "core/RefPtr.h"
#include "database/Traders/Mission.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// The removal of a mission: it leaves both mission lists of its trader's world and lets go of
// what it holds; its network id is freed on both sides.
class DbActionMissionDestroy : public FieldAction<DbActionMissionDestroy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::MissionDestroy;

    DbActionMissionDestroy() = default;
    explicit DbActionMissionDestroy(Database::Mission* mission);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.gone(self.m_mission, self.m_missionId);
    }

    void execute(ActionContext& context) override;

    Database::Mission* mission() const { return m_mission.get(); }
    // The mission's id as the stream carried it (a read mission's own id ends with its mapping).
    std::uint32_t carriedMissionId() const { return m_missionId; }

protected:
    ~DbActionMissionDestroy() override;

private:
    Core::RefPtr<Database::Mission> m_mission;
    std::uint32_t m_missionId = 0;
};

} // namespace Shared
