#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A trek at the end of its land route: it stops, leaves the map and enters the town it reached.
// The server decides the town and what the trek does next.
class DbActionTrekArrive : public FieldAction<DbActionTrekArrive> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TrekArrive;

    DbActionTrekArrive() = default;
    DbActionTrekArrive(Database::Trek* trek, Database::Town* town);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_trek);
        v.id(self.m_town);
    }

    void apply(ActionContext& context);
    void execute(ActionContext& context) override { apply(context); }

    Database::Trek* trek() const { return m_trek.get(); }
    Database::Town* town() const { return m_town.get(); }

private:
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::Town> m_town;
};

} // namespace Shared
