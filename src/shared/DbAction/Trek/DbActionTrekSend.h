#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A trek sets out along a land route: out of its town, on the sea map at the route's first
// point. The server's and client's classes call apply and add their own work.
class DbActionTrekSend : public FieldAction<DbActionTrekSend> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TrekSend;
    static constexpr std::int32_t kNoRoute = -1;

    DbActionTrekSend() = default;
    DbActionTrekSend(Database::Trek* trek, Database::Town* target, std::int32_t landRoute);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_trek);
        v.id(self.m_target);
        v.template as<std::uint32_t>(self.m_landRoute);
    }

    // The trek, its target and the land route it takes.
    void set(Database::Trek* trek, Database::Town* target, std::int32_t landRoute)
    {
        m_trek = trek;
        m_target = target;
        m_landRoute = landRoute;
    }

    void apply(ActionContext& context);

    Database::Trek* trek() const { return m_trek.get(); }
    Database::Town* target() const { return m_target.get(); }
    std::int32_t landRoute() const { return m_landRoute; }
    void execute(ActionContext& context) override { apply(context); }

private:
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::Town> m_target;
    std::int32_t m_landRoute = kNoRoute; // index into the land routes of the rule tables
};

} // namespace Shared
