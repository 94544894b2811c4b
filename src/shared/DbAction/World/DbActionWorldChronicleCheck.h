#pragma once
#include "core/RefPtr.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// The chronicle keeps the entries of the last year, at most the newest 250.
class DbActionWorldChronicleCheck : public FieldAction<DbActionWorldChronicleCheck> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::WorldChronicleCheck;
    static constexpr std::uint32_t kLifetime = 365 * 256; // steps, for every kind

    DbActionWorldChronicleCheck() = default;
    explicit DbActionWorldChronicleCheck(Database::World* world);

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
