#pragma once
#include "core/RefPtr.h"
#include "database/SeaMap/Flotsam.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// Sets the expiry of flotsam that has none yet; a set expiry stays.
class DbActionGameFlotsamTimer : public FieldAction<DbActionGameFlotsamTimer> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GameFlotsamTimer;
    static constexpr std::uint32_t kUnset = 0xFFFFFFFF; // an expiry of -1

    DbActionGameFlotsamTimer() = default;
    DbActionGameFlotsamTimer(Database::Flotsam* flotsam, std::int32_t expiry);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_flotsam);
        v.field(self.m_expiry);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Flotsam> m_flotsam;
    std::int32_t m_expiry = -2;
};

} // namespace Shared
