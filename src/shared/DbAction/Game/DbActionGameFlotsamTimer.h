#pragma once
#include "core/RefPtr.h"
#include "database/Flotsam.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// Sets the expiry of flotsam that has none yet; a set expiry stays.
class DbActionGameFlotsamTimer : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GameFlotsamTimer;
    static constexpr std::uint32_t kUnset = 0xFFFFFFFF; // an expiry of -1

    DbActionGameFlotsamTimer();
    DbActionGameFlotsamTimer(Database::Flotsam* flotsam, std::int32_t expiry);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Flotsam> m_flotsam;
    std::int32_t m_expiry = -2;
};

} // namespace Shared
