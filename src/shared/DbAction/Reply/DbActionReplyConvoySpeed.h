#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

namespace Database {
class World;
}

namespace Shared {

// The world's convoy speeds are to be refreshed: the players' convoys recalculated.
// id World
class DbActionReplyConvoySpeed : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ReplyConvoySpeed;

    DbActionReplyConvoySpeed();
    explicit DbActionReplyConvoySpeed(Database::World* world);
    ~DbActionReplyConvoySpeed() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::World> m_world;
};

} // namespace Shared
