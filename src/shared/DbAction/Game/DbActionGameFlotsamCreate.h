#pragma once
#include "core/RefPtr.h"
#include "database/Flotsam.h"
#include "database/SeaMapCell.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

class SeaMap;

// New flotsam of the world on the sea map; in force before the actions queued after it. The
// server fills it with set before pushing it.
class DbActionGameFlotsamCreate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GameFlotsamCreate;
    static constexpr std::int32_t kNoExpiry = -1;

    explicit DbActionGameFlotsamCreate(SeaMap* seaMap = nullptr);

    // A fresh flotsam of the world at the cell; the expiry a world step, or kNoExpiry.
    void set(Database::World* world, Database::SeaMapCell cell, std::int32_t expiry, std::uint8_t kind);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;
    bool executeAtOnce() const override { return true; }

    Database::Flotsam* flotsam() const { return m_flotsam.get(); }

private:
    SeaMap* m_seaMap = nullptr;
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::Flotsam> m_flotsam;
    Database::SeaMapCell m_cell;
    std::int32_t m_expiry = kNoExpiry;
    std::uint8_t m_kind = 0;
};

} // namespace Shared
