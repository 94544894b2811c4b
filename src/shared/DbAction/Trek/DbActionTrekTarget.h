#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A trek's target town, and on request the turn onto the reverse of its land route (only where
// the reverse route fits). The execute is the server's; the client's class calls it first.
class DbActionTrekTarget : public FieldAction<DbActionTrekTarget> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TrekTarget;

    DbActionTrekTarget() = default;
    DbActionTrekTarget(Database::Trek* trek, Database::Town* target, bool reverse);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_trek);
        v.id(self.m_target);
        v.strictBool(self.m_reverse);
    }

    void execute(ActionContext& context) override;

    Database::Trek* trek() const { return m_trek.get(); }

private:
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::Town> m_target;
    bool m_reverse = false;
};

} // namespace Shared
