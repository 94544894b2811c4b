/*
 * Checks for overload in two steps around a ship's departure: hold picks the convoy beforehand,
 * check compares load and capacity afterwards.
 */
#include "client/Action/Receive/ConvoyOverloadCheck.h"

#include "client/Action/Receive/Reaction.h"
#include "database/Fleet/Ship.h"
#include "database/Trade/GoodsContainer.h"
#include "shared/Data/Files/DataMgr.h"

namespace Client {

void ConvoyOverloadCheck::hold(Database::Convoy* convoy, const Database::Ship& ship, const Shared::DataMgr* rules)
{
    const Database::GoodsContainer* cargo = convoy != nullptr ? convoy->cargo() : nullptr;
    if (cargo == nullptr || convoy->ships().size() < 2) {
        return;
    }
    const Shared::ShipTypeData* type = rules != nullptr ? rules->shipType(ship.type()) : nullptr;
    // With capacity 100 and type capacity 50, a load of 150 is held and 151 is not. The 64-bit sum
    // cannot wrap.
    if (type == nullptr ||
        static_cast<std::int64_t>(cargo->total()) <= static_cast<std::int64_t>(cargo->capacity()) + type->capacity) {
        m_convoy = convoy;
    }
}

void ConvoyOverloadCheck::check(const Reaction& reaction)
{
    // Taken into a local first, so every return below lets the convoy go.
    const Core::RefPtr<Database::Convoy> convoy = std::move(m_convoy);
    const Database::GoodsContainer* cargo = convoy ? convoy->cargo() : nullptr;
    if (cargo == nullptr || cargo->total() <= cargo->capacity()) {
        return;
    }
    if (UiProxySet* proxies = reaction.proxies()) {
        proxies->messages().playSignal(kOverloadMessage, 0, 0, 0, {});
    }
}

} // namespace Client
