#pragma once
#include "core/RefPtr.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// The world's convoy speeds are to be refreshed: the players' convoys recalculated.
class DbActionReplyConvoySpeed : public FieldAction<DbActionReplyConvoySpeed> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ReplyConvoySpeed;

    DbActionReplyConvoySpeed() = default;
    explicit DbActionReplyConvoySpeed(Database::World* world);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_world);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::World> m_world;
};

} // namespace Shared
