/*
 * Settles, for fleet and goods records whose new values have just been stored, which change bits
 * stay set and which views are told. A capture keeps the old values and has to run before the
 * store, because the record itself then holds the new ones. The matching react compares the two,
 * takes back bits whose value stayed, and sends signals or messages chosen by the local player,
 * the selection and the observed town. The market and storage reactions build on the goods
 * container's pair: they capture through it and later hand their goods part to it.
 */
#include "client/Action/Receive/SyncReactionsFleet.h"

#include "client/Action/Receive/Reaction.h"
#include "client/GuiSignals.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Client {

namespace {

constexpr std::uint32_t kHintFlaggedShip = 15;
// The dataset updates of the views.
constexpr std::uint32_t kViewChange = 2;
// The shipyard's convoy is worked on in this mode.
constexpr std::uint32_t kShipyardMode = 1;
// The market's citizens move by this many for each worker of a good taken on or gone.
constexpr std::int64_t kCitizensPerWorker = 4;
// The three demand orders of a market.
constexpr std::uint32_t kOrderBits = Database::TradeContainer::kFirstProductionChanged |
                                     Database::TradeContainer::kFirstProductionChanged << 1 |
                                     Database::TradeContainer::kFirstProductionChanged << 2;
// Hit points are marked when their thousands change.
constexpr std::uint32_t kHitPointStep = 1000;

// A mask of several bits passes as soon as one of them is set.
bool has(std::uint32_t word, std::uint32_t bit) { return (word & bit) != 0; }

// A field marked only on a difference: the synchronisation marked its bit on arrival; it is
// taken back when the value stayed and the bit was not set before.
void markOnChange(Database::Data& record, std::uint32_t bit, std::uint32_t before, bool changed)
{
    // With an earlier word of 0x1, an unchanged value clears an arrived bit 0x4; with an earlier
    // word of 0x5 the bit stays. A caller need not test whether the bit arrived: if it did not, it
    // is either absent, so clearing it does nothing, or was set before and is kept.
    if (!changed && !has(before, bit)) {
        record.clearChangeBits(bit);
    }
}

// The cargo's owner among the selected convoy, the second selected convoy and the selected cart
// train, in that order; 0 for none.
std::int32_t cargoHolder(const Reaction& reaction, const Database::GoodsContainer& container)
{
    const Observation* seen = reaction.observation();
    if (seen == nullptr) {
        return 0;
    }
    // The cargo is matched by address, not by contents, so two containers with equal goods are not
    // confused. The first match ends the search.
    for (const Database::Convoy* convoy : {seen->convoy(), seen->secondConvoy()}) {
        if (convoy != nullptr && convoy->cargo() == &container) {
            return Reaction::idOf(convoy);
        }
    }
    const Database::Trek* trek = seen->trek();
    if (trek != nullptr && trek->cargo() == &container) {
        return Reaction::idOf(trek);
    }
    return 0;
}

// The local player's office in the town, when it keeps this storage.
const Database::Office* localOfficeWith(const Reaction& reaction, const Database::Town* town,
                                        const Database::LimitedContainer& storage)
{
    const Database::Trader* local = reaction.localPlayer();
    if (local == nullptr || town == nullptr) {
        return nullptr;
    }
    const Database::Office* office = local->findOffice(town);
    // The trader may have no office in the town, so null is tested before the storage is looked
    // at. Matching the address keeps out storage that belongs to another office.
    return office != nullptr && office->storage.get() == &storage ? office : nullptr;
}

} // namespace

SyncReaction<Database::Convoy>::Before SyncReaction<Database::Convoy>::capture(const Database::Convoy& convoy)
{
    // These values fill Before by position. State and mode have the same type, so swapping them
    // would still compile but compare the wrong values.
    return {convoy.changeBits(), convoy.state(),     convoy.mode(),
            convoy.flagWord(),   convoy.byteN(),     convoy.townIndex()};
}

void SyncReaction<Database::Convoy>::react(ClientData& client, Database::Convoy& convoy, const Before& before,
                                           std::uint32_t received)
{
    using Database::Convoy;
    // An entry with an empty change word brought nothing for this convoy, so no bit is touched and
    // no view is told.
    if (received == 0) {
        return;
    }
    const Reaction reaction(&client);
    const bool local = reaction.isLocal(&convoy);
    const bool selected = reaction.isSelectedConvoy(&convoy);
    const std::int32_t id = Reaction::idOf(&convoy);

    markOnChange(convoy, Convoy::kChangeState, before.changes, convoy.state() != before.state);
    if (has(received, Convoy::kChangeMode)) {
        markOnChange(convoy, Convoy::kChangeMode, before.changes, convoy.mode() != before.mode);
        // The views hear of an arrived mode even when its value stayed the same; the comparison
        // above affects the change bit alone. A convoy in the observed town goes to the town view,
        // and one elsewhere is reported if its mover is linked.
        if (local) {
            if (reaction.isCurrentTown(convoy.getTown())) {
                reaction.post<MessageTownConvoyUpdate>(kViewChange, &convoy, received);
            } else if (convoy.mover().isLinked()) {
                reaction.post<MessageConvoyUpdate>(kViewChange, &convoy, received);
            }
        }
    }
    markOnChange(convoy, Convoy::kChangeFlags, before.changes, convoy.flagWord() != before.flagWord);
    // The exclusive or leaves the bits that differ between the old and new word, so this is true
    // when the flag turned on and also when it turned off. The result is used further down for a
    // selected convoy.
    const bool stateFlagChanged = ((convoy.flagWord() ^ before.flagWord) & Convoy::kStateFlag) != 0;
    // The step from 0 to another value is what counts: 0 to 3 tells the proxies and sends the
    // signal, while 3 to 5 or 3 to 0 does neither.
    if (has(received, Convoy::kChangeByteN) && local && before.byteN == 0 && convoy.byteN() != 0) {
        if (UiProxySet* proxies = reaction.proxies()) {
            proxies->messages().convoyAdvice();
            proxies->logbook().onNewAdvisorFlag();
        }
        reaction.signal(GuiSignalId::Advisor, 0, -1, 0);
    }
    markOnChange(convoy, Convoy::kChangeTownIndex, before.changes, convoy.townIndex() != before.townIndex);
    if (has(received, Convoy::kChangeCondition)) {
        // A convoy that is not selected has nothing more to report than its own entry in the
        // convoy list, so it leaves here. A selected one adds the health signal and goes on to the
        // signals below.
        if (!selected) {
            if (local) {
                reaction.signal(GuiSignalId::Convoy, ConvoySignal::kOne, id, 0);
            }
            return;
        }
        reaction.signal(GuiSignalId::ConvoyHealth, 0, id, 0);
    }
    if (selected) {
        if (stateFlagChanged) {
            reaction.signal(GuiSignalId::ConvoyState, 0, -1, 0);
        }
        reaction.signal(GuiSignalId::Journey, 0, -1, 0);
    }
    if (local) {
        reaction.signal(GuiSignalId::Convoy, ConvoySignal::kOne, id, 0);
    }
}

SyncReaction<Database::Ship>::Before SyncReaction<Database::Ship>::capture(const Database::Ship& ship)
{
    return {ship.changeBits(), ship.flag(), ship.valueR(), ship.hitPoints(), ship.valueQ()};
}

void SyncReaction<Database::Ship>::react(ClientData& client, Database::Ship& ship, const Before& before,
                                         std::uint32_t received)
{
    using Database::Ship;
    if (received == 0) {
        return;
    }
    const Reaction reaction(&client);
    Database::Convoy* convoy = ship.convoy();
    const bool convoySelected = reaction.isSelectedConvoy(convoy);
    const std::int32_t convoyId = Reaction::idOf(convoy);

    // The bit is settled by comparison, but the signal and the hint follow the arrival. A flag
    // that arrives set plays the hint even if it was set already, provided the ship's convoy is
    // selected and local.
    if (has(received, Ship::kChangeFlag)) {
        markOnChange(ship, Ship::kChangeFlag, before.changes, ship.flag() != before.flag);
        if (convoySelected) {
            reaction.signal(GuiSignalId::ShipFlag, 0, convoyId, 0);
            UiProxyVideo* video = reaction.video();
            if (ship.flag() && reaction.isLocal(convoy) && video != nullptr) {
                video->playAdvisorHint(kHintFlaggedShip, 0);
            }
        }
    }
    if (has(received, Ship::kChangeValueR)) {
        markOnChange(ship, Ship::kChangeValueR, before.changes, ship.valueR() != before.valueR);
        if (convoySelected) {
            reaction.signal(GuiSignalId::ConvoyState, 0, convoyId, 0);
        }
    }
    if (has(received, Ship::kChangeHitPoints)) {
        // The integer division compares whole thousands. From 4999 to 4000 both sides give 4 and
        // the bit is taken back; from 4000 to 3999 they give 4 and 3, so a loss of one point keeps
        // it marked.
        markOnChange(ship, Ship::kChangeHitPoints, before.changes,
                     ship.hitPoints() / kHitPointStep != before.hitPoints / kHitPointStep);
        // This concerns a ship that belongs to no convoy, lies in the observed town and is the
        // local player's. It is signalled for any arrived hit points, also when the thousands
        // stayed the same.
        if (convoy == nullptr && reaction.isCurrentTown(ship.getTown()) && reaction.isLocal(&ship)) {
            reaction.signal(GuiSignalId::LaidUpShipWear, 0, Reaction::idOf(&ship), 0);
        }
    }
    if (has(received, Ship::kChangeValueQ)) {
        markOnChange(ship, Ship::kChangeValueQ, before.changes, ship.valueQ() != before.valueQ);
        const Observation* seen = reaction.observation();
        if (convoy != nullptr) {
            // Within a convoy the shipyard is told when that convoy is the second selected one and
            // is in shipyard mode. The signal goes out before the next repair is selected.
            if (seen != nullptr && Reaction::is(convoy, seen->secondConvoy()) && convoy->mode() == kShipyardMode) {
                reaction.signal(GuiSignalId::ShipyardConvoy, 0, convoyId, 0);
                if (UiProxySet* proxies = reaction.proxies()) {
                    proxies->shipyard().selectNextRepair(false);
                }
            }
        } else {
            // A ship without a convoy has two independent listeners: the shipyard, if it is the
            // second selected ship, and the town view, if it lies in the observed town. Both can
            // be told of the same change.
            if (reaction.isSecondShip(&ship)) {
                reaction.signal(GuiSignalId::ShipyardShip, 0, -1, 0);
            }
            if (reaction.isCurrentTown(ship.getTown())) {
                reaction.post<MessageShipUpdate>(kViewChange, &ship, received);
            }
        }
    }
}

SyncReaction<Database::Trek>::Before SyncReaction<Database::Trek>::capture(const Database::Trek& trek)
{
    return {trek.changeBits(), trek.cartCount(), trek.guardCount(), trek.battleCount()};
}

void SyncReaction<Database::Trek>::react(ClientData& client, Database::Trek& trek, const Before& before,
                                         std::uint32_t received)
{
    using Database::Trek;
    if (received == 0) {
        return;
    }
    const Reaction reaction(&client);
    const bool local = reaction.isLocal(&trek);
    // Passing false treats the notice flags as unchanged whatever arrived, which takes their new
    // bit back. A bit that was already set before this arrival is kept.
    markOnChange(trek, Trek::kChangeNoticeFlags, before.changes, false);
    if (has(received, Trek::kChangeCarts)) {
        markOnChange(trek, Trek::kChangeCarts, before.changes, trek.cartCount() != before.carts);
        UiProxySet* proxies = reaction.proxies();
        // The list is told whenever a cart count arrives for a local train, even an equal one,
        // because the test looks at the received bit and not at the difference.
        if (local && proxies != nullptr) {
            proxies->trekList().onTrekChanged(&trek);
        }
    }
    markOnChange(trek, Trek::kChangeGuards, before.changes, trek.guardCount() != before.guards);
    markOnChange(trek, Trek::kChangeBattles, before.changes, trek.battleCount() != before.battles);
    if (reaction.isSelectedTrek(&trek)) {
        reaction.signal(GuiSignalId::Journey, 0, -1, 0);
    }
    // Cart trains share the signal of the convoy list and are told apart by the id they pass.
    if (local) {
        reaction.signal(GuiSignalId::Convoy, ConvoySignal::kOne, Reaction::idOf(&trek), 0);
    }
}

SyncReaction<Database::Captain>::Before SyncReaction<Database::Captain>::capture(const Database::Captain& captain)
{
    Before before{captain.changeBits(), {}};
    // The old skills have to be copied one by one here, since the record no longer has them by the
    // time react runs.
    for (std::uint32_t skill = 0; skill < Database::Captain::kSkillCount; ++skill) {
        before.skills[skill] = captain.getSkill(skill);
    }
    return before;
}

void SyncReaction<Database::Captain>::react(ClientData& client, Database::Captain& captain, const Before& before,
                                            std::uint32_t received)
{
    using Database::Captain;
    if (received == 0) {
        return;
    }
    bool changed = false;
    for (std::uint32_t skill = 0; skill < Captain::kSkillCount; ++skill) {
        // One change bit covers the whole set of skills, so a single difference is enough to keep
        // it. The floats are compared exactly, without a tolerance, so the smallest change counts.
        changed = changed || captain.getSkill(skill) != before.skills[skill];
    }
    markOnChange(captain, Captain::kChangeSkills, before.changes, changed);
    const Reaction reaction(&client);
    Database::Convoy* convoy = captain.convoy();
    if (reaction.isSelectedConvoy(convoy)) {
        reaction.signal(GuiSignalId::ConvoyState, 0, Reaction::idOf(convoy), 0);
    }
}

SyncReaction<Database::GoodsContainer>::Before
SyncReaction<Database::GoodsContainer>::capture(const Database::GoodsContainer& container)
{
    return {container.changeBits(), container.capacity()};
}

// The received word has no name because nothing here depends on it. That is why the market and
// storage reactions can pass 0 when they hand over their goods part, and why there is no early
// return for an empty word.
void SyncReaction<Database::GoodsContainer>::react(ClientData& client, Database::GoodsContainer& container,
                                                   const Before& before, std::uint32_t)
{
    markOnChange(container, Database::GoodsContainer::kCapacityChanged, before.changes,
                 container.capacity() != before.capacity);
    const Reaction reaction(&client);
    // An id of 0 means that none of the selected holders carries this container, and then no
    // signal is sent.
    if (const std::int32_t holder = cargoHolder(reaction, container); holder != 0) {
        reaction.signal(GuiSignalId::Cargo, 0, holder, 0);
    }
}

SyncReaction<Database::TradeContainer>::Before
SyncReaction<Database::TradeContainer>::capture(const Database::TradeContainer& market)
{
    // The goods part is captured by the goods container's own function, so that react can later
    // pass it on unchanged. The worker counts are filled in by the loop below.
    Before before{SyncReaction<Database::GoodsContainer>::capture(market), {}, market.countValue()};
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        before.countsA[good] = market.countA(good);
    }
    return before;
}

void SyncReaction<Database::TradeContainer>::react(ClientData& client, Database::TradeContainer& market,
                                                   const Before& before, std::uint32_t received)
{
    using Database::TradeContainer;
    const Reaction reaction(&client);
    const Database::Town* observed = reaction.currentTown();
    const Observation* seen = reaction.observation();
    const Database::Town* tradeTown = seen != nullptr ? seen->tradeTown() : nullptr;
    const bool observedMarket = observed != nullptr && observed->market() == &market;
    // Both conditions share one signal, so a market that is at once the observed town's and the
    // trade town's is reported once.
    if (observedMarket || (tradeTown != nullptr && tradeTown->market() == &market)) {
        reaction.signal(GuiSignalId::Market, 0, -1, 0);
    }
    // A worker count that changed moves the citizens by four per worker, kept within 0 and the
    // largest count as the server keeps them; a citizen figure of its own, which travels after
    // the counts, replaces what they made.
    if (!has(received, TradeContainer::kCountValueChanged)) {
        // Signed 64-bit numbers let a step fall below 0 before it is clamped. With 100 citizens
        // and a worker count going from 10 to 7, the result is 100 + 4 * -3 = 88. The clamp
        // applies after each good, so their order can matter: from 8 citizens, -3 workers gives 0
        // and a following +2 gives 8, whereas one clamp at the end would give 4.
        std::int64_t citizens = before.countValue;
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            if (has(received, Database::GoodsContainer::goodBit(good)) && market.countA(good) != before.countsA[good]) {
                const std::int64_t difference = std::int64_t{market.countA(good)} - before.countsA[good];
                citizens = std::clamp<std::int64_t>(citizens + kCitizensPerWorker * difference, 0,
                                                    std::numeric_limits<std::uint32_t>::max());
            }
        }
        // The sum starts from the old figure, so when no worker count changed this writes back the
        // value the market had.
        market.setCountValue(static_cast<std::uint32_t>(citizens));
    }
    // The flag byte is reduced to two values: 1 stays 1 and anything else becomes 0.
    if (has(received, TradeContainer::kFlagByteChanged)) {
        market.setFlagByte(market.flagByte() == 1 ? 1 : 0);
    }
    // The market's own change word ends cleared on the client as it does on the server.
    market.clearSecondChangeBits();
    // These signals depend on a citizen figure that arrived itself. Citizens moved by the worker
    // counts above do not trigger them.
    if (observedMarket && has(received, TradeContainer::kCountValueChanged)) {
        reaction.signal(GuiSignalId::Church, ChurchSignal::kFeeding, -1, 0);
        reaction.signal(GuiSignalId::Citizens, 0, -1, 0);
    }
    if (observedMarket && (received & kOrderBits) != 0) {
        reaction.signal(GuiSignalId::TownAdministration, 0, -1, 0);
    }
    // The goods part comes last and settles the capacity bit and the cargo signal, using the old
    // capacity that was captured with the market.
    SyncReaction<Database::GoodsContainer>::react(client, market, before.goods, 0);
}

SyncReaction<Database::LimitedContainer>::Before
SyncReaction<Database::LimitedContainer>::capture(const Database::LimitedContainer& storage)
{
    Before before{SyncReaction<Database::GoodsContainer>::capture(storage), {}, storage.limitChangeBits()};
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        before.limits[good] = storage.limit(good);
    }
    return before;
}

void SyncReaction<Database::LimitedContainer>::react(ClientData& client, Database::LimitedContainer& storage,
                                                     const Before& before, std::uint32_t received)
{
    // Limits have a change word of their own, apart from the record's. This gathers the goods
    // whose limit arrived, was not marked before and kept its value. If goods 0 and 1 arrive and
    // only the limit of good 1 differs, the mask holds the bit of good 0 alone.
    std::uint32_t unchanged = 0;
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        const std::uint32_t bit = Database::GoodsContainer::goodBit(good);
        if (has(received, bit) && !has(before.limitChanges, bit) && storage.limit(good) == before.limits[good]) {
            unchanged |= bit;
        }
    }
    storage.clearLimitChangeBits(unchanged);
    SyncReaction<Database::GoodsContainer>::react(client, storage, before.goods, 0);

    const Reaction reaction(&client);
    const Observation* seen = reaction.observation();
    // What follows concerns the screens of the local player's office. The bits and the cargo
    // signal are already settled, so leaving here loses neither.
    if (reaction.localPlayer() == nullptr || seen == nullptr) {
        return;
    }
    // An observed town takes precedence. If it is set but the storage is not that of the local
    // office there, the trade town is not tried; it is used only while no town is observed. The
    // feeding signal belongs to the observed town's case.
    if (const Database::Town* observed = seen->town()) {
        if (const Database::Office* office = localOfficeWith(reaction, observed, storage)) {
            reaction.signal(GuiSignalId::OfficeStorage, 0, Reaction::idOf(office), 0);
            reaction.signal(GuiSignalId::Church, ChurchSignal::kFeeding, -1, 0);
        }
    } else if (const Database::Office* office = localOfficeWith(reaction, seen->tradeTown(), storage)) {
        reaction.signal(GuiSignalId::OfficeStorage, 0, Reaction::idOf(office), 0);
    }
}

} // namespace Client
