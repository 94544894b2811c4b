#pragma once
#include "core/RefPtr.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "database/Traders/MissionObjects.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// The start of a mission: a new mission record for a trader (and a town), in the state its
// script gives it, with the records and numbers the script keeps. The mission joins the
// running missions of the trader's world.
class DbActionMissionCreate : public FieldAction<DbActionMissionCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::MissionCreate;
    static constexpr bool kExecuteAtOnce = true;

    DbActionMissionCreate() = default;

    void set(std::int32_t missionIndex, Database::Trader* trader, Database::Town* town, std::uint32_t state,
             const Database::MissionObjects& objects);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_missionIndex);
        v.id(self.m_trader);
        v.id(self.m_town);
        v.field(self.m_state);
        objectFields(self.m_objects, v);
        v.created(self.m_mission);
    }

    void execute(ActionContext& context) override;

    Database::Mission* mission() const { return m_mission.get(); }
    const Database::MissionObjects& objects() const { return m_objects; }

protected:
    ~DbActionMissionCreate() override;

private:
    template <class Objects, class V>
    static void objectFields(Objects& objects, V& v)
    {
        v.template ids<std::uint32_t>(objects.listA);
        v.template ids<std::uint32_t>(objects.listB);
        v.template ids<std::uint32_t>(objects.listC);
        v.template list<std::uint32_t>(objects.listD);
        v.template list<std::uint32_t>(objects.listE);
        v.field(objects.townCondition.word, objects.value, objects.thirdValue);
    }

    std::int32_t m_missionIndex = 0;
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Mission> m_mission;
    std::uint32_t m_state = Database::Mission::kStateNew;
    Database::MissionObjects m_objects;
};

} // namespace Shared
