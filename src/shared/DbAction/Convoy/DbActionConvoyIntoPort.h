#pragma once
#include "core/RefPtr.h"
#include "database/Convoy.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

class SeaMap;

// A convoy enters a town: stopped, off the sea map, in the town's convoy list with the state
// the server sends. The server's and client's classes call apply and add their own work.
class DbActionConvoyIntoPort : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyIntoPort;

    explicit DbActionConvoyIntoPort(SeaMap* seaMap = nullptr);
    DbActionConvoyIntoPort(Database::Convoy* convoy, Database::Town* town, std::uint8_t state, SeaMap* seaMap);

    void apply();
    void execute(ActionContext&) override { apply(); }
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    SeaMap* m_seaMap = nullptr;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Town> m_town;
    std::uint8_t m_state = 0;
};

} // namespace Shared
