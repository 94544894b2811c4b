/*
 * Answers the players' requests about an office's store keeper: hiring, dismissing, and changing
 * his settings, priority order and keep flags. Each handler first resolves the request to an
 * office or keeper that belongs to the sender and silently drops it when that or a later check
 * fails. The change to the keeper is then queued as a database update action. Hiring and
 * dismissing also edit the town's event list at once, because the keeper is run by an event there.
 * Setting a price also stores it with the owner's player data, from where switching a setting on
 * takes it back.
 */
#include "server/Trade/StoreKeeperRequests.h"

#include "database/Events/EventTownStoreKeeper.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/DbEvent.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperCopy.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperCreate.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperLock.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperPriority.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperRemove.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperUpdate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Server {

namespace {

using Database::Office;
using Database::StoreKeeper;
using Database::kGoodCount;

constexpr std::uint32_t kPlaces = StoreKeeper::kPlaceCount;

// The sender's player office in a town; none for anyone else's or one without a town.
Office* sendersPlayerOffice(const ClientList& clients, const ServerRequest& request,
                            const Core::RefPtr<Office>& office)
{
    // An office without a town is refused here, which is why the hiring and dismissing handlers
    // use office->town without a null check of their own.
    if (!office || !office->town || !Database::isHumanPlayer(office->owner.get()) ||
        !request.sendersOwn(clients, office->owner.get())) {
        return nullptr;
    }
    return office.get();
}

// The store keeper when he serves an office of the sender's trader; none otherwise.
StoreKeeper* sendersKeeper(const ClientList& clients, const ServerRequest& request,
                           const Core::RefPtr<StoreKeeper>& keeper)
{
    // A keeper who serves no office is refused, so the handlers may use keeper->office() unchecked
    // afterwards.
    if (!keeper || keeper->office() == nullptr || !request.sendersOwn(clients, keeper->office()->owner.get())) {
        return nullptr;
    }
    return keeper.get();
}

// The player data of the owner of the store keeper's office; none without.
Database::PlayerData* ownersPlayerData(const StoreKeeper& keeper)
{
    const Office* office = keeper.office();
    const Database::Trader* owner = office != nullptr ? office->owner.get() : nullptr;
    return owner != nullptr ? owner->playerData.get() : nullptr;
}

// The price factors in the player data are kept per side: index 0 for false, 1 for true.
std::uint32_t sideIndex(bool side) { return side ? 1u : 0u; }

} // namespace

// ---- 66: hiring ----

void ServerActionStoreKeeperCreate::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Office* office = sendersPlayerOffice(s.clients(), *this, m_payload.office);
    if (office == nullptr || office->storeKeeper) {
        return;
    }
    Database::Town& town = *office->town;
    if (!town.dataPart) {
        return; // no event list to run him from
    }
    // A keeper hired earlier in this frame is not yet the office's: his event names him.
    for (const auto& event : town.dataPart->events) {
        const auto* held = dynamic_cast<const Database::EventTownStoreKeeper*>(event.get());
        if (held != nullptr && held->storeKeeper && held->storeKeeper->office() == office) {
            return;
        }
    }
    auto event = Core::makeRef<Database::EventTownStoreKeeper>();
    // The action already holds the keeper object before it is queued. The event is given that same
    // object, so the keeper the event runs is the one the office receives.
    auto* create = new ServerActionDbUpdate<Shared::DbActionStoreKeeperCreate>(s, office);
    event->storeKeeper = create->storeKeeper();
    // The new keeper serves the office on the server from now on, so that a second hiring in the
    // same frame finds him; his creation sets the same office on every side.
    event->storeKeeper->setOffice(office);
    // The event goes into the town's list, where the duplicate check above and a later dismissal
    // look for it, and is separately scheduled below for its first run after kFirstRunSteps.
    town.dataPart->events.emplace_back(event.get());
    queueAction(s, create);
    insertEventIn<DbEvent<Database::Town, Database::EventTownStoreKeeper>>(s, kFirstRunSteps, &town, event.get());
    post(s, new ObjectMessage<Office>(MessageCode::StoreKeeperHired, office));
}

// ---- 67: dismissing ----

void ServerActionStoreKeeperRemove::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Office* office = sendersPlayerOffice(s.clients(), *this, m_payload.office);
    if (office == nullptr || !office->storeKeeper) {
        return;
    }
    // His events leave the list in its order: the other events keep their places.
    if (Database::HideoutData* data = office->town->dataPart.get()) {
        const StoreKeeper* keeper = office->storeKeeper.get();
        // Events are matched by the keeper they hold, and every match goes, not just the first.
        // This happens before the removal is queued, while the office still names the keeper to
        // compare with.
        std::erase_if(data->events, [keeper](const Core::RefPtr<Database::Event>& event) {
            const auto* held = dynamic_cast<const Database::EventTownStoreKeeper*>(event.get());
            return held != nullptr && held->storeKeeper.get() == keeper;
        });
    }
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionStoreKeeperRemove>(s, office));
}

// ---- 68: a setting in or out of use ----

float ServerActionStoreKeeperActivateGoods::defaultPrice(const Database::World* world, bool side)
{
    // A missing world counts as difficulty 0, and a level beyond the table also falls back to the
    // first row.
    const std::uint32_t level = world != nullptr ? world->difficulty() : 0;
    const DefaultPrices& prices = kDefaultPrices[level < kDefaultPrices.size() ? level : 0];
    return side ? prices.side1 : prices.side0;
}

// A price out of use is kept as a negative number: 12.5 becomes -12.5. Since 0 has no distinct
// negative, it becomes -1. A price that is already negative is returned unchanged, so switching
// off twice does not turn it positive again.
float ServerActionStoreKeeperActivateGoods::deactivatedPrice(float price)
{
    if (price > 0.0f) {
        return -price;
    }
    return price == 0.0f ? -1.0f : price;
}

// Switching off and on are not mirror images. Off negates the present values: 40 units at 12
// become -40 at -12. On restores the amount from its magnitude, 40, but takes the price from the
// owner's player data, or from the default table without such data, so it need not be 12 again.
void ServerActionStoreKeeperActivateGoods::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    StoreKeeper* keeper = sendersKeeper(s.clients(), *this, m_payload.storeKeeper);
    if (keeper == nullptr || m_payload.good >= kGoodCount) {
        return;
    }
    const bool side = m_payload.side;
    const Database::OrderEntry& entry = keeper->order(m_payload.good);
    const float price = side ? entry.price1 : entry.price0;
    const std::int32_t amount = side ? entry.amount1 : entry.amount0;
    // The magnitude of the most negative amount does not fit: it stands for the largest.
    const std::int32_t magnitude = amount == INT32_MIN ? INT32_MAX : std::abs(amount);
    float newPrice = 0.0f;
    std::int32_t newAmount = 0;
    if (m_payload.activate) {
        const Database::PlayerData* player = ownersPlayerData(*keeper);
        const Office* office = keeper->office();
        // An office without an owner gives no world here, and defaultPrice then uses difficulty 0.
        const Database::World* world = office->owner ? office->owner->world.get() : nullptr;
        // The remembered price is stored with whatever sign the update request carried, so its
        // magnitude is taken: a setting in use must not get a negative price.
        newPrice = player != nullptr ? std::fabs(player->priceFactor(sideIndex(side), m_payload.good))
                                     : defaultPrice(world, side);
        newAmount = magnitude;
    } else {
        newPrice = deactivatedPrice(price);
        // An amount of 0 stays 0 when negated; the price's sign alone then shows that the setting
        // is out of use. The most negative amount was capped above, so it ends as -2147483647.
        newAmount = -magnitude;
    }
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionStoreKeeperUpdate>(s, keeper, m_payload.good, side,
                                                                               newAmount, newPrice));
}

// ---- 69: a setting's amount and price ----

void ServerActionStoreKeeperUpdateGoods::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    StoreKeeper* keeper = sendersKeeper(s.clients(), *this, m_payload.storeKeeper);
    if (keeper == nullptr || m_payload.good >= kGoodCount) {
        return;
    }
    const bool side = m_payload.side;
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionStoreKeeperUpdate>(s, keeper, m_payload.good, side,
                                                                               m_payload.amount, m_payload.price));
    // The price is remembered per owner, side and good, not per keeper: a price set in one office
    // is what switching on the same good and side uses in all of the owner's offices. Without
    // player data only the keeper's own setting changes.
    if (Database::PlayerData* player = ownersPlayerData(*keeper)) {
        player->setPriceFactor(sideIndex(side), m_payload.good, m_payload.price);
    }
}

// ---- 70: the priority order ----

void ServerActionStoreKeeperPriority::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    StoreKeeper* keeper = sendersKeeper(s.clients(), *this, m_payload.storeKeeper);
    // The change carries a place of the order itself: past its last place it could not go.
    if (keeper == nullptr || m_payload.good >= kGoodCount || m_payload.position >= kPlaces) {
        return;
    }
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionStoreKeeperPriority>(s, keeper, m_payload.good,
                                                                                 m_payload.position));
}

// ---- 71: the keep flags ----

void ServerActionStoreKeeperLock::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    StoreKeeper* keeper = sendersKeeper(s.clients(), *this, m_payload.storeKeeper);
    if (keeper == nullptr || m_payload.good >= kGoodCount) {
        return;
    }
    // The request carries the wanted state of the flag rather than a toggle, so the present state
    // is not read here.
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionStoreKeeperLock>(s, keeper, m_payload.good,
                                                                             m_payload.side, m_payload.on));
}

// ---- 72: every setting at once ----

void ServerActionStoreKeeperPaste::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    StoreKeeper* keeper = sendersKeeper(s.clients(), *this, m_payload.storeKeeper);
    // Player data is required here, while the other handlers do without it. A place may hold any
    // value up to and including kEmptyPlace; a single larger one rejects the whole request, so an
    // order is never pasted in part.
    if (keeper == nullptr || ownersPlayerData(*keeper) == nullptr ||
        std::any_of(m_payload.order.begin(), m_payload.order.end(),
                    [](std::uint8_t good) { return good > Shared::StoreKeeperPasteRequest::kEmptyPlace; })) {
        return;
    }
    // The order, the entries and both masks travel in one action, so the settings are replaced
    // together. Mind the argument order: mask1 comes before mask0.
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionStoreKeeperCopy>(s, keeper, m_payload.order,
                                                                             m_payload.entries, m_payload.mask1,
                                                                              m_payload.mask0));
}

} // namespace Server
