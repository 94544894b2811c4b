/*
 * Runs test requests against a server world on the server's thread and measures their effect by
 * comparing snapshots. Seats are added to the client list and linked to traders first, then bytes
 * are sent and a pass is run. A figures() snapshot from before the request is the baseline for the
 * change maps and for told(). The fixture reaches the server's records through run() and look(),
 * so callers get back ids, numbers, text and bytes.
 */
#include "support/RequestFixture.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "server/Engine/ClientList.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/DbAction/Net/ClientInfo.h"
#include "shared/Sync/Translation.h"

namespace TestSupport {

namespace {

// The goods a record holds: a town's market, a convoy's or cart train's cargo, an office's storage.
const Database::GoodsContainer* goodsOf(const Database::Data& record)
{
    if (const auto* town = dynamic_cast<const Database::Town*>(&record)) {
        return town->market();
    }
    if (const auto* convoy = dynamic_cast<const Database::Convoy*>(&record)) {
        return convoy->cargo();
    }
    if (const auto* trek = dynamic_cast<const Database::Trek*>(&record)) {
        return trek->cargo();
    }
    if (const auto* office = dynamic_cast<const Database::Office*>(&record)) {
        return office->storage.get();
    }
    // Any other kind of record ends here, and figures() then makes no goods entry for it.
    return nullptr;
}

} // namespace

std::int32_t RequestFixture::Figures::moneyOf(std::uint32_t trader) const
{
    const auto found = money.find(trader);
    EXPECT_NE(found, money.end()) << "no trader #" << trader;
    // EXPECT_NE records the failure but lets the function go on, so the iterator is tested again
    // before it is read.
    return found != money.end() ? found->second : 0;
}

std::uint32_t RequestFixture::Figures::goodsOf(std::uint32_t holder, std::uint32_t good) const
{
    const auto found = goods.find(holder);
    EXPECT_NE(found, goods.end()) << "no goods holder #" << holder;
    if (found == goods.end()) {
        return 0;
    }
    // A good number past the end of the amounts answers 0 without failing the test, unlike an
    // unknown holder.
    return good < found->second.size() ? found->second[good] : 0;
}

RequestFixture::Figures::Changes RequestFixture::Figures::moneyChanges(const Figures& before) const
{
    // An id missing from a snapshot counts as 0, so a trader who appears with 500 shows as 500 and
    // one who leaves with 500 as -500.
    const auto of = [](const Figures& figures, std::uint32_t id) -> std::int64_t {
        const auto found = figures.money.find(id);
        return found != figures.money.end() ? found->second : 0;
    };
    Changes changes;
    // Both snapshots are walked so that ids found only in the earlier one are reported too. An id
    // in both is worked out twice with the same result, and the second write changes nothing.
    for (const auto* figures : {this, &before}) {
        for (const auto& entry : figures->money) {
            const std::int64_t change = of(*this, entry.first) - of(before, entry.first);
            if (change != 0) {
                changes[entry.first] = change;
            }
        }
    }
    return changes;
}

RequestFixture::Figures::Changes RequestFixture::Figures::goodsChanges(const Figures& before, std::uint32_t good) const
{
    // The amounts are unsigned, so they are widened to a signed 64-bit value before the
    // subtraction: a fall from 10 to 4 gives -6 instead of wrapping round.
    const auto of = [good](const Figures& figures, std::uint32_t id) -> std::int64_t {
        const auto found = figures.goods.find(id);
        return found != figures.goods.end() && good < found->second.size() ? found->second[good] : 0;
    };
    Changes changes;
    for (const auto* figures : {this, &before}) {
        for (const auto& entry : figures->goods) {
            const std::int64_t change = of(*this, entry.first) - of(before, entry.first);
            if (change != 0) {
                changes[entry.first] = change;
            }
        }
    }
    return changes;
}

RequestFixture::RequestFixture(RuleWorld::Extend extend, std::uint32_t runAhead, HarnessMaps maps)
    : m_world(std::move(extend), runAhead, maps)
{
}

std::uint8_t RequestFixture::seatHost(const TraderPick& trader)
{
    const std::uint8_t slot = seatPeer(kHostGuid, trader);
    EXPECT_EQ(slot, kHostSlot) << "the host's own client is seated first";
    return slot;
}

std::uint8_t RequestFixture::seatPeer(std::uint64_t guid, const TraderPick& trader)
{
    std::uint8_t slot = Server::ClientList::kNoSlot;
    // The seat is added in one trip to the server thread and linked in a second one, because
    // link() makes its own.
    run([&](Server::ServerData& server, Database::World&) {
        Shared::ClientInfo info;
        info.peerId = guid;
        slot = server.clients().add(info);
    });
    EXPECT_NE(slot, Server::ClientList::kNoSlot);
    if (trader) {
        EXPECT_TRUE(link(slot, trader)) << "seat " << static_cast<int>(slot);
    }
    return slot;
}

bool RequestFixture::link(std::uint8_t slot, const TraderPick& trader)
{
    // The pick is resolved in the same call that links it, so the trader pointer never leaves the
    // server thread.
    return look([&](Server::ServerData& server, Database::World& world) {
        return server.clients().linkTrader(slot, trader(world));
    });
}

Database::Trader* RequestFixture::player(Database::World& world)
{
    return &RuleWorld::trader(world, RuleWorld::Role::Player);
}

Database::Trader* RequestFixture::lastTrader(Database::World& world)
{
    // The world must hold at least one trader, since back() on an empty list is undefined.
    return world.traders().back().get();
}

std::uint32_t RequestFixture::id(const Pick& pick)
{
    return look([&](Server::ServerData& server, Database::World& world) -> std::uint32_t {
        const Database::Data* record = pick(world);
        return record != nullptr ? server.translation().idOf(*record) : 0;
    });
}

void RequestFixture::sendRaw(const Sender& from, Bytes bytes)
{
    if (from) {
        harness().sendFromPeer(*from, std::move(bytes));
    } else {
        harness().sendFromHost(std::move(bytes));
    }
    // Gives the server a turn with the bytes before the caller takes its next figures().
    harness().runPasses(1);
}

RequestFixture::Figures RequestFixture::figures()
{
    Figures figures;
    // All the figures are gathered inside a single run(), so the money, goods, action count and
    // save form describe the same moment.
    run([&](Server::ServerData& server, Database::World& world) {
        server.translation().forEachRecord([&](std::uint32_t id, Database::Data& record) {
            if (const auto* trader = dynamic_cast<const Database::Trader*>(&record)) {
                figures.money[id] = trader->money();
            }
            if (const Database::GoodsContainer* goods = goodsOf(record)) {
                // One amount is stored per good in number order, zeros included, which lets
                // goodsOf() and goodsChanges() use the good's number as the index.
                std::vector<std::uint32_t>& amounts = figures.goods[id];
                for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                    amounts.push_back(goods->amount(good));
                }
            }
        });
        figures.actionsRead = harness().client().actionsRead().size();
        Serialization::saveObjectToBytes(figures.saveForm, &world);
    });
    return figures;
}

std::vector<std::string> RequestFixture::told(Shared::Sv2ClActionType type, const Figures& since)
{
    std::vector<std::string> found;
    run([&](Server::ServerData&, Database::World&) {
        const auto& read = harness().client().actionsRead();
        // The count in the snapshot serves as the starting index: with 7 actions read then and 9
        // now, indices 7 and 8 are looked at.
        for (std::size_t i = since.actionsRead; i < read.size(); ++i) {
            if (read[i].type == static_cast<std::uint8_t>(type)) {
                found.push_back(read[i].fields);
            }
        }
    });
    return found;
}

// Prints just the money and goods, the same two maps operator== compares, so a failed comparison
// shows what differed without the save form's bytes.
std::ostream& operator<<(std::ostream& out, const RequestFixture::Figures& figures)
{
    out << "money";
    for (const auto& [id, money] : figures.money) {
        out << " #" << id << "=" << money;
    }
    out << "; goods";
    for (const auto& [id, amounts] : figures.goods) {
        out << " #" << id << "=[";
        for (std::size_t good = 0; good < amounts.size(); ++good) {
            out << (good != 0 ? " " : "") << amounts[good];
        }
        out << "]";
    }
    return out;
}

} // namespace TestSupport
