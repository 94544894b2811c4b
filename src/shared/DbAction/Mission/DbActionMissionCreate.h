#pragma once
#include "core/RefPtr.h"
#include "database/Mission.h"
#include "database/MissionObjects.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class Town;
class Trader;
} // namespace Database

namespace Shared {

// The start of a mission: a new mission record for a trader (and a town), in the state its
// script gives it, with the records and numbers the script keeps. The mission joins the
// running missions of the trader's world.
class DbActionMissionCreate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::MissionCreate;

    DbActionMissionCreate(); // for the reader

    void set(std::int32_t missionIndex, Database::Trader* trader, Database::Town* town, std::uint32_t state,
             const Database::MissionObjects& objects);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;
    bool executeAtOnce() const override { return true; }

    Database::Mission* mission() const { return m_mission.get(); }
    const Database::MissionObjects& objects() const { return m_objects; }

    // The object block on the wire: three record lists by stored id, the numbers, the reals
    // and the three values. Read ids that no record has keep their place as none.
    static void writeObjects(const Database::MissionObjects& objects, ActionWriter& out);
    static void readObjects(Database::MissionObjects& objects, const Translation& translation, ActionReader& in);

protected:
    ~DbActionMissionCreate() override;

private:
    std::int32_t m_missionIndex = 0;
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Mission> m_mission;
    std::uint32_t m_state = Database::Mission::kStateNew;
    Database::MissionObjects m_objects;
};

} // namespace Shared
