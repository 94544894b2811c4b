#pragma once
#include "core/RefPtr.h"
#include "database/Convoy.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

class SeaMap;

// Ends a town's running blockade (the former blockader back at sea; with the break flag also
// without its state flag and order), then, with a convoy, starts the new one.
class DbActionConvoyBlockade : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyBlockade;

    explicit DbActionConvoyBlockade(SeaMap* seaMap = nullptr);
    DbActionConvoyBlockade(Database::Convoy* convoy, Database::Town* town, std::uint16_t value, bool broken,
                           SeaMap* seaMap);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    void endBlockade(Database::Town& town);

    SeaMap* m_seaMap = nullptr;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Town> m_town;
    std::uint16_t m_value = 0;
    bool m_broken = false;
};

} // namespace Shared
