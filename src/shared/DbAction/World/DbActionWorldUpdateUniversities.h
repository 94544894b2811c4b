#pragma once
#include "core/RefPtr.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// The world's university count, counted by the server.
class DbActionWorldUpdateUniversities : public FieldAction<DbActionWorldUpdateUniversities> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::WorldUpdateUniversities;
    // A town counts from this university state on.
    static constexpr std::uint8_t kCountedState = 2;

    DbActionWorldUpdateUniversities() = default;
    // Counts the world's towns with a university.
    explicit DbActionWorldUpdateUniversities(Database::World* world);

    std::uint8_t count() const { return m_count; }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_world);
        v.field(self.m_count);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::World> m_world;
    std::uint8_t m_count = 0;
};

} // namespace Shared
