#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

class SeaMap;

// Ends a town's running blockade (the former blockader back at sea; with the break flag also
// without its state flag and order), then, with a convoy, starts the new one.
class DbActionConvoyBlockade : public FieldAction<DbActionConvoyBlockade> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyBlockade;

    DbActionConvoyBlockade() = default;
    DbActionConvoyBlockade(Database::Convoy* convoy, Database::Town* town, std::uint16_t value, bool broken);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.ref(self.m_town);
        v.field(self.m_value);
        v.strictBool(self.m_broken);
    }

    void execute(ActionContext& context) override;

    Database::Convoy* convoy() const { return m_convoy.get(); }
    Database::Town* town() const { return m_town.get(); }

    bool broken() const { return m_broken; }

private:
    void endBlockade(Database::Town& town, SeaMap* seaMap);

    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Town> m_town;
    std::uint16_t m_value = 0;
    bool m_broken = false;
};

} // namespace Shared
