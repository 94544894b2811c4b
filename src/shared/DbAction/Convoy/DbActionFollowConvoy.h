#pragma once
#include "core/RefPtr.h"
#include "database/Convoy.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A convoy follows another one.
class DbActionFollowConvoy : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::FollowConvoy;

    DbActionFollowConvoy();
    DbActionFollowConvoy(Database::Convoy* convoy, Database::Convoy* followed);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Convoy> m_followed;
};

} // namespace Shared
