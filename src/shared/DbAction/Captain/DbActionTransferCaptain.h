/*
 * Declares the action that gives an existing captain a new post. All three records go by id,
 * captain first, and execute reads the destination from which of the other two is set.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A captain goes to wait in a town, or takes command of a convoy.
class DbActionTransferCaptain : public FieldAction<DbActionTransferCaptain> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TransferCaptain;

    DbActionTransferCaptain() = default;
    DbActionTransferCaptain(Database::Captain* captain, Database::Town* town, Database::Convoy* convoy);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_captain);
        v.id(self.m_town);
        v.id(self.m_convoy);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Captain> m_captain;
    // Tested before m_convoy, which counts only when this is null.
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Convoy> m_convoy;
};

} // namespace Shared
