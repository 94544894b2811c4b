#pragma once
#include "core/RefPtr.h"
#include "database/Town.h"
#include "database/Trek.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A trek's target town, and on request the turn onto the reverse of its land route (only where
// the reverse route fits). The execute is the server's; the client's class calls it first.
class DbActionTrekTarget : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TrekTarget;

    DbActionTrekTarget();
    DbActionTrekTarget(Database::Trek* trek, Database::Town* target, bool reverse);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::Town> m_target;
    bool m_reverse = false;
};

} // namespace Shared
