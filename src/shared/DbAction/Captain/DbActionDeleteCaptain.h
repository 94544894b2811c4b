#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Captain.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A captain leaves the game: out of his town's list or his convoy, his references released; his
// id is free again on both sides.
class DbActionDeleteCaptain : public FieldAction<DbActionDeleteCaptain> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::DeleteCaptain;

    DbActionDeleteCaptain() = default;
    explicit DbActionDeleteCaptain(Database::Captain* captain);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.gone(self.m_captain);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Captain> m_captain;
};

} // namespace Shared
