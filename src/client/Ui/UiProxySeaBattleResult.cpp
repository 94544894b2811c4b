// The sea battle's end: the result screen's record, the step after it, and the goods transfer of
// a won boarding, kept in two local copies of the cargos until the player commits it.
#include "client/Ui/UiProxySeaBattle.h"

#include "client/Action/Send/ActionSeaBattle.h"
#include "client/Action/Send/ActionTrade.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/Ui/UiProxyTrade.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Traders/Trader.h"
#include "l10n/L10n.h"
#include "shared/DbAccess/GoodsTrade.h"

#include <algorithm>
#include <cstdlib>

namespace Client {

namespace {

// Compared with the battle's state() value, which resultInfo also passes on as resultType.
constexpr std::int32_t kWonWhenPiratesSurrendered = 5;
// The slider's steps run from 0 to this count either way.
constexpr std::uint32_t kFullSteps = UiProxyTrade::kFullSteps;
// Lowest base setTransferSteps hands to amountForSteps. A base that ends at this value also makes
// it pull the slider back to the amount really reached.
constexpr std::uint32_t kMinBase = UiProxyTrade::kMinScale;

// The figures are unsigned, so an overfull hold has to be caught before the subtraction: capacity
// 100 with total 120 gives 0 here and not a huge wrapped number.
std::uint32_t freeSpace(const Database::GoodsContainer& goods)
{
    return goods.capacity() > goods.total() ? goods.capacity() - goods.total() : 0;
}

// Joins two texts at the level of their units. The last unit of text is dropped first and the
// units of more are copied whole, so the last unit of more closes the result. The text must hold
// at least one unit, because pop_back on an empty vector is undefined.
void appendText(Core::WideString& text, const Core::WideString& more)
{
    text.units().pop_back();
    text.units().insert(text.units().end(), more.units().begin(), more.units().end());
}

} // namespace

// Fills a fresh record from the battle's present data on each call and changes nothing. Without a
// local player or a battle the record comes back with its defaults.
UiSeaBattleResult UiProxySeaBattle::resultInfo() const
{
    UiSeaBattleResult result;
    const Database::Trader* owner = player();
    const Database::SeaBattle* fight = battle();
    if (owner == nullptr || fight == nullptr) {
        return result;
    }
    const Database::Convoy* first = fight->firstParty();
    // The player counts as attacker when the first party is his. Otherwise the second party is
    // taken as his without a look at its owner, a check that transferConvoys does make.
    const bool attacker = first != nullptr && first->owner() == owner;
    const Database::Convoy* own = attacker ? first : fight->secondParty();
    const Database::Convoy* opponent = attacker ? fight->secondParty() : first;
    sideKind(opponent, result.kind, result.kindByte);
    const Database::Trader* enemy = opponent != nullptr ? opponent->owner() : nullptr;
    // Pirate captains get their name from one text picked by the first name's number. Other
    // opponents are put together as first name, space, last name.
    if (enemy != nullptr && enemy->kind == Database::Trader::kFirstPirateKind) {
        pirateNameText(namesOf(m_client), enemy->nameBytes.firstName, result.opponentName);
    } else {
        Core::WideString last;
        traderFirstNameText(namesOf(m_client), enemy, result.opponentName);
        traderLastNameText(namesOf(m_client), enemy, last);
        appendText(result.opponentName, Core::WideString(u" "));
        appendText(result.opponentName, last);
        // A non-null enemy was read from opponent, so opponent can be dereferenced once the first
        // test has passed; the order of the conditions matters.
        result.raiderOpponent = enemy != nullptr && enemy->kind == Database::Trader::kTownTrader &&
                                        opponent->state() == kRaiderConvoy
                                    ? 1
                                    : 0;
    }
    if (fight->outcome() == kEndedWithResult) {
        result.won = 1;
        // Plundering is offered to slot 0 alone, the same slot that resultStep lets into the
        // transfer window.
        result.mayPlunder = fight->bootyTaken() && localSlot() == 0 ? 1 : 0;
    }
    // The two lists run in parallel: lootAmounts[i] belongs to lootGoods[i].
    for (const Database::SeaBattle::BootyEntry& entry : fight->booty()) {
        result.lootGoods.push_back(static_cast<std::int32_t>(entry.good));
        result.lootAmounts.push_back(static_cast<std::int32_t>(entry.amount));
    }
    result.resultType = static_cast<std::int32_t>(fight->state());
    if (own != nullptr) {
        for (const auto& ship : own->ships()) {
            if (!ship) {
                continue;
            }
            // Hit points are tested before the flag, so an own ship at 0 counts as without hit
            // points whatever its flag says. Each ship lands in exactly one of the three counters.
            if (ship->hitPoints() == 0) {
                ++result.ownWithoutHitPoints;
            } else if (ship->flag()) {
                ++result.ownAlive;
            } else {
                ++result.ownOther;
            }
        }
    }
    if (opponent != nullptr) {
        for (const auto& ship : opponent->ships()) {
            if (!ship) {
                continue;
            }
            // Here the flag is tested first. An enemy ship with its flag set but 0 hit points
            // lands in neither counter, so the two need not add up to the size of the convoy.
            if (!ship->flag()) {
                ++result.otherNotAlive;
            } else if (ship->hitPoints() != 0) {
                ++result.otherAlive;
            }
        }
    }
    // In this state the enemy ships may still have their flag and hit points, so the loop above
    // would have counted them as alive.
    if (fight->outcome() == kEndedWithResult && result.resultType == kWonWhenPiratesSurrendered) {
        result.otherAlive = 0;
    }
    result.capturedShips = static_cast<std::int32_t>(fight->prizeShips().size());
    return result;
}

// Finds the player's convoy and the opposing one for the goods transfer. Both outputs are null
// unless the result is true, and a true result also promises that both cargos exist, so callers
// dereference cargo() without a test of their own.
bool UiProxySeaBattle::transferConvoys(Database::Convoy*& own, Database::Convoy*& other) const
{
    own = nullptr;
    other = nullptr;
    const Database::Trader* owner = player();
    const Database::SeaBattle* fight = battle();
    if (owner == nullptr || fight == nullptr) {
        return false;
    }
    Database::Convoy* first = fight->firstParty();
    Database::Convoy* second = fight->secondParty();
    const bool attacker = first != nullptr && first->owner() == owner;
    Database::Convoy* mine = attacker ? first : second;
    Database::Convoy* theirs = attacker ? second : first;
    // The owner test catches a battle in which neither party belongs to the player, since mine is
    // then just the second party.
    if (mine == nullptr || theirs == nullptr || mine->owner() != owner || mine->cargo() == nullptr ||
        theirs->cargo() == nullptr) {
        return false;
    }
    own = mine;
    other = theirs;
    return true;
}

// Moves on from the result screen in one of three ways: without booty it requests the end of the
// battle, a player outside slot 0 just closes the window, and slot 0 gets the transfer window with
// freshly filled cargo copies.
void UiProxySeaBattle::resultStep()
{
    const Database::SeaBattle* fight = battle();
    if (player() == nullptr || fight == nullptr) {
        return;
    }
    if (fight->outcome() != kEndedWithResult || !fight->bootyTaken()) {
        sendBattleState(kRequestEnd, false);
        setDialogPause(false);
        return;
    }
    if (localSlot() != 0) {
        setDialogPause(false);
        closeWindow();
        return;
    }
    // Emptied before the convoys are looked up, so a failed lookup leaves no goods of an earlier
    // battle behind.
    m_goods.clear();
    m_playerGoods->clear();
    m_otherGoods->clear();
    Database::Convoy* own = nullptr;
    Database::Convoy* other = nullptr;
    if (!transferConvoys(own, other)) {
        return;
    }
    const Database::GoodsContainer& ownCargo = *own->cargo();
    const Database::GoodsContainer& otherCargo = *other->cargo();
    // The capacities are copied as well because freeSpace works on the copies when it limits a
    // transfer.
    m_playerGoods->setCapacity(ownCargo.capacity());
    m_otherGoods->setCapacity(otherCargo.capacity());
    // A good gets a row when either side has some of it, while amount and price are copied for all
    // goods. With 0 of a good aboard and 8 on the enemy's side the row appears; with 0 and 0 it
    // does not.
    for (std::uint32_t good = 0; good < static_cast<std::uint32_t>(kGoodCount); ++good) {
        if (ownCargo.amount(good) > 0 || otherCargo.amount(good) > 0) {
            m_goods.push_back(static_cast<std::int32_t>(good));
        }
        m_playerGoods->setGoods(good, ownCargo.amount(good), ownCargo.price(good));
        m_otherGoods->setGoods(good, otherCargo.amount(good), otherCargo.price(good));
    }
    openWindow(kTransferWindow);
}

// Name and kind come from the real convoy, the cargo figures from the local copies, so moves that
// are not yet committed show up at once.
UiSeaBattleSide UiProxySeaBattle::transferSide(bool playerSide) const
{
    UiSeaBattleSide side;
    side.name = Core::fromTextId("ID_INVALID");
    Database::Convoy* own = nullptr;
    Database::Convoy* other = nullptr;
    if (!transferConvoys(own, other)) {
        return side;
    }
    const Database::Convoy* convoy = playerSide ? own : other;
    const Database::GoodsContainer& goods = playerSide ? *m_playerGoods : *m_otherGoods;
    Core::WideString name;
    convoyDisplayName(m_client, *convoy, name);
    if (!name.isEmpty()) {
        side.name = name;
    }
    sideKind(convoy, side.kind, side.kindByte);
    // In this window the two ship counters carry cargo figures: the total load and the capacity.
    side.aliveShips = goods.total();
    side.otherShips = goods.capacity();
    return side;
}

// Turns the slider position m_steps into an amount for the selected row. The sign picks the
// direction, amountForSteps scales the absolute value over a base, and stocks and free space cap
// the result.
void UiProxySeaBattle::setTransferSteps()
{
    if (m_selectedRow == kNoRow || m_selectedRow >= m_goods.size()) {
        return;
    }
    const auto good = static_cast<std::uint32_t>(m_goods[m_selectedRow]);
    const Database::GoodsContainer& mine = *m_playerGoods;
    const Database::GoodsContainer& theirs = *m_otherGoods;
    m_row = {static_cast<std::int32_t>(good), static_cast<std::int32_t>(mine.amount(good)),
             static_cast<std::int32_t>(mine.price(good)), static_cast<std::int32_t>(theirs.amount(good)),
             static_cast<std::int32_t>(theirs.price(good))};
    const std::uint32_t playerFree = freeSpace(mine);
    m_direction = 1;
    std::uint32_t base = 0;
    // A negative position gives away goods with the player's whole stock as base. Zero keeps
    // direction 1 with a base of 0, which is then raised to kMinBase.
    if (m_steps < 0) {
        m_direction = 0;
        base = mine.amount(good);
    } else if (m_steps > 0) {
        base = std::min(theirs.amount(good), playerFree);
    }
    base = std::max(base, kMinBase);
    const auto steps = static_cast<std::uint32_t>(std::abs(m_steps));
    std::uint32_t amount = UiProxyTrade::amountForSteps(base, steps);
    // The raised base can exceed what is there, so the amount is capped again: with 30 on the
    // other side and room for 12, at most 12 can be taken.
    if (m_direction != 0) {
        amount = std::min({amount, playerFree, theirs.amount(good)});
    } else {
        // Free space on the receiving side was not part of the base when giving, so this is where
        // it limits the amount.
        amount = std::min({amount, mine.amount(good), freeSpace(theirs)});
    }
    m_amount = static_cast<std::int32_t>(amount);
    if (base <= kMinBase) {
        // The slider goes back to the first step that reaches the amount the stocks allow.
        std::uint32_t reached = 0;
        while (reached < kFullSteps && UiProxyTrade::amountForSteps(base, reached) < amount) {
            ++reached;
        }
        m_steps = m_direction != 0 ? static_cast<std::int32_t>(reached) : -static_cast<std::int32_t>(reached);
    }
}

// Moves the chosen amount between the two local copies; the real cargos stay as they are until
// commitTransfer. The selection is dropped even if nothing could be moved.
void UiProxySeaBattle::moveRow()
{
    Database::Convoy* own = nullptr;
    Database::Convoy* other = nullptr;
    if (m_selectedRow != kNoRow && m_selectedRow < m_goods.size() && transferConvoys(own, other)) {
        const auto good = static_cast<std::uint32_t>(m_goods[m_selectedRow]);
        Database::GoodsContainer& from = m_direction != 0 ? *m_otherGoods : *m_playerGoods;
        Database::GoodsContainer& to = m_direction != 0 ? *m_playerGoods : *m_otherGoods;
        // A negative m_amount is raised to 0 before the cast, which would otherwise make it a huge
        // unsigned number. The price that goes along is worked out from the giving side's stock.
        const Shared::DbAccess::PricedAmount priced =
            Shared::DbAccess::stockValue(static_cast<std::uint32_t>(std::max(m_amount, 0)), good, from);
        Shared::DbAccess::transferGoods(good, to, from, priced.amount, priced.price);
        signal(static_cast<std::uint32_t>(GuiSignalId::Cargo), 0, -1, 0);
        m_amount = 0;
        m_steps = 0;
        m_direction = 0;
    }
    m_selectedRow = kNoRow;
}

// Turns the difference between the real cargo and the planned copy into trade requests, then asks
// for the end of the battle. It does nothing unless the transfer window is the one open, since the
// copies are filled on the way there.
void UiProxySeaBattle::commitTransfer()
{
    const Database::SeaBattle* fight = battle();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    Database::Convoy* own = nullptr;
    Database::Convoy* other = nullptr;
    if (fight == nullptr || fight->outcome() != kEndedWithResult || m_battleWindow != kTransferWindow ||
        queue == nullptr || !transferConvoys(own, other)) {
        return;
    }
    // One request per good, also for the goods that stay where they are.
    for (std::int32_t good = 0; good < kGoodCount; ++good) {
        const std::uint32_t real = own->cargo()->amount(static_cast<std::uint32_t>(good));
        const std::uint32_t planned = m_playerGoods->amount(static_cast<std::uint32_t>(good));
        // The difference is unsigned, so the larger figure must come first. With 10 aboard, a plan
        // of 14 trades 4 from other to own, a plan of 7 trades 3 the other way, and a plan of 10
        // sends an amount of 0.
        if (planned > real) {
            queue->push(new ActionTrade(other, own, good, planned - real, true));
        } else {
            queue->push(new ActionTrade(own, other, good, real - planned, true));
        }
    }
    sendBattleState(kRequestEnd, false);
    setDialogPause(false);
}

} // namespace Client
