#pragma once
#include "core/RefPtr.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// world id. The chronicle keeps the entries of the last year, at most the newest 250.
class DbActionWorldChronicleCheck : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::WorldChronicleCheck;
    static constexpr std::uint32_t kLifetime = 365 * 256; // steps, for every kind

    DbActionWorldChronicleCheck();
    explicit DbActionWorldChronicleCheck(Database::World* world);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::World> m_world;
};

} // namespace Shared
