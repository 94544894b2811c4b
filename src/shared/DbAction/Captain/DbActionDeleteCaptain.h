#pragma once
#include "core/RefPtr.h"
#include "database/Captain.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A captain leaves the game: out of his town's list or his convoy, his references released; his
// id is free again on both sides.
class DbActionDeleteCaptain : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::DeleteCaptain;

    DbActionDeleteCaptain();
    explicit DbActionDeleteCaptain(Database::Captain* captain);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Captain> m_captain;
};

} // namespace Shared
