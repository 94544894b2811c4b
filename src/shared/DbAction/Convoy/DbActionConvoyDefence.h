#pragma once
#include "core/RefPtr.h"
#include "database/Convoy.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

class SeaMap;

// A convoy becomes a town's defence convoy (the former one released from guard duty); without a
// convoy the town only loses its defence. A convoy at sea leaves the sea map through it.
class DbActionConvoyDefence : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyDefence;

    explicit DbActionConvoyDefence(SeaMap* seaMap = nullptr);
    DbActionConvoyDefence(Database::Convoy* convoy, Database::Town* town, std::uint32_t value, SeaMap* seaMap);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    SeaMap* m_seaMap = nullptr;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Town> m_town;
    std::uint32_t m_value = 0;
};

} // namespace Shared
