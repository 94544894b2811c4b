#pragma once
#include "core/RefPtr.h"
#include "database/Battles/SeaBattle.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "shared/Request/RequestAction.h"

#include <cstdint>

namespace Shared {

// The developers' test command: a numbered sub-command on the records it names, with a value and
// a byte whose meaning is the sub-command's.
struct CheatRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::Cheat;

    std::uint32_t command = 0;
    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::SeaBattle> battle{};
    Core::RefPtr<Database::Convoy> convoy{};
    Core::RefPtr<Database::Town> town{};
    std::int32_t value = 0;
    std::uint8_t byte = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.command);
        v.id(self.trader);
        v.id(self.battle);
        v.id(self.convoy);
        v.id(self.town);
        v.field(self.value, self.byte);
    }
};

} // namespace Shared
