#pragma once
#include "core/RefPtr.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/SeaMapCell.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// New flotsam of the world on the sea map; in force before the actions queued after it. The
// server fills it with set before pushing it.
class DbActionGameFlotsamCreate : public FieldAction<DbActionGameFlotsamCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GameFlotsamCreate;
    static constexpr bool kExecuteAtOnce = true;
    static constexpr std::int32_t kNoExpiry = -1;

    DbActionGameFlotsamCreate() = default;

    // A fresh flotsam of the world at the cell; the expiry a world step, or kNoExpiry.
    void set(Database::World* world, Database::SeaMapCell cell, std::int32_t expiry, std::uint8_t kind);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_world);
        v.createdOrNone(self.m_flotsam);
        v.field(self.m_cell, self.m_expiry, self.m_kind);
    }

    void execute(ActionContext& context) override;

    Database::Flotsam* flotsam() const { return m_flotsam.get(); }

private:
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::Flotsam> m_flotsam;
    Database::SeaMapCell m_cell;
    std::int32_t m_expiry = kNoExpiry;
    std::uint8_t m_kind = 0;
};

} // namespace Shared
