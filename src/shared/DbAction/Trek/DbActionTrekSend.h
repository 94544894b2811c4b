#pragma once
#include "core/RefPtr.h"
#include "database/Town.h"
#include "database/Trek.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

class SeaMap;

// A trek sets out along a land route: out of its town, on the sea map at the route's first
// point. The server's and client's classes call apply and add their own work.
class DbActionTrekSend : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TrekSend;
    static constexpr std::int32_t kNoRoute = -1;

    explicit DbActionTrekSend(SeaMap* seaMap = nullptr);
    DbActionTrekSend(Database::Trek* trek, Database::Town* target, std::int32_t landRoute, SeaMap* seaMap);

    void apply();
    void execute(ActionContext&) override { apply(); }
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    SeaMap* m_seaMap = nullptr;
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::Town> m_target;
    std::int32_t m_landRoute = kNoRoute; // index into the land routes of the rule tables
};

} // namespace Shared
