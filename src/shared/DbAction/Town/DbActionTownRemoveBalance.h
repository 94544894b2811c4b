#pragma once
#include "core/RefPtr.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A town's mayor balance taken away; the reader unmaps it at once.
class DbActionTownRemoveBalance : public FieldAction<DbActionTownRemoveBalance> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownRemoveBalance;

    DbActionTownRemoveBalance() = default;
    explicit DbActionTownRemoveBalance(Database::Town* town);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_town);
        // The balance leaves both Translations without an id of its own on the wire: the
        // reader finds it through the town it has read.
        v.custom(self, unmapWritten, unmapRead);
    }

    void execute(ActionContext& context) override;

private:
    static void unmapWritten(const DbActionTownRemoveBalance& self, Translation& translation, ActionWriter& out);
    static void unmapRead(DbActionTownRemoveBalance& self, Translation& translation, ActionReader& in);

    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::MayorBalance> m_unmapped; // the balance that leaves the Translation
};

} // namespace Shared
