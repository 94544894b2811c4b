/*
 * Carries a town and a sovereign through the action stream and links the two on execute.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A town joins a sovereign's towns.
class DbActionTownSovereignAdd : public FieldAction<DbActionTownSovereignAdd> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownSovereignAdd;

    DbActionTownSovereignAdd() = default;
    DbActionTownSovereignAdd(Database::Town* town, Database::Sovereign* sovereign);

    // One list serves writing and reading, so both sides take the town first and the sovereign
    // second.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_town);
        v.id(self.m_sovereign);
    }

    // Without both records, as after the default constructor, nothing changes.
    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Sovereign> m_sovereign;
};

} // namespace Shared
