#pragma once
#include "core/RefPtr.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// world id; university count u8. The world's university count, counted by the server.
class DbActionWorldUpdateUniversities : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::WorldUpdateUniversities;
    // A town counts from this university state on.
    static constexpr std::uint8_t kCountedState = 2;

    DbActionWorldUpdateUniversities();
    // Counts the world's towns with a university.
    explicit DbActionWorldUpdateUniversities(Database::World* world);

    std::uint8_t count() const { return m_count; }

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::World> m_world;
    std::uint8_t m_count = 0;
};

} // namespace Shared
