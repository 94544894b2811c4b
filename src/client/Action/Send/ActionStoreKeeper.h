/*
 * Packs the store keeper orders into request payloads as they are constructed. Hiring and
 * dismissing name the office, while the orders about goods name the keeper's record. A single
 * entry is addressed by good and side; the paste order carries the entries of all goods in one
 * request.
 */
#pragma once
// The store keepers of the trading offices (shared/Request/StoreKeeperRequests.h): hiring and
// dismissing one, and his orders per good.
#include "client/Action/Send/SendRequest.h"
#include "database/GameNumbers.h"
#include "shared/Request/StoreKeeperRequests.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Client {

// Shares its payload layout with the dismissal, so the type number passed along is what tells the
// two requests apart.
class ActionStoreKeeperCreate final : public SendRequest<Shared::StoreKeeperOfficeLayout> {
public:
    explicit ActionStoreKeeperCreate(Database::Office* office)
        : SendRequest(Shared::StoreKeeperCreateRequest::kType, {.office = office})
    {
    }
};

// Names the office, not the keeper's record, just as hiring does.
class ActionStoreKeeperRemove final : public SendRequest<Shared::StoreKeeperOfficeLayout> {
public:
    explicit ActionStoreKeeperRemove(Database::Office* office)
        : SendRequest(Shared::StoreKeeperRemoveRequest::kType, {.office = office})
    {
    }
};

// Switches one side of one good; amount and price are not part of it and travel with
// ActionStoreKeeperUpdateGoods.
class ActionStoreKeeperActivateGoods final : public SendRequest<Shared::StoreKeeperActivateGoodsRequest> {
public:
    ActionStoreKeeperActivateGoods(Database::StoreKeeper* keeper, std::uint8_t good, bool side, bool activate)
        : SendRequest({.storeKeeper = keeper, .good = good, .side = side, .activate = activate})
    {
    }
};

// Amount and price travel together, so a caller changing just one must also pass the value the
// other is to have.
class ActionStoreKeeperUpdateGoods final : public SendRequest<Shared::StoreKeeperUpdateGoodsRequest> {
public:
    ActionStoreKeeperUpdateGoods(Database::StoreKeeper* keeper, std::uint8_t good, bool side, std::int32_t amount,
                                 float price)
        : SendRequest({.storeKeeper = keeper, .good = good, .side = side, .amount = amount, .price = price})
    {
    }
};

// Covers one side of a good, so locking both sides takes two requests.
class ActionStoreKeeperLock final : public SendRequest<Shared::StoreKeeperLockRequest> {
public:
    ActionStoreKeeperLock(Database::StoreKeeper* keeper, std::uint8_t good, bool side, bool on)
        : SendRequest({.storeKeeper = keeper, .good = good, .side = side, .on = on})
    {
    }
};

// Every good's orders at once, as copied from another storekeeper.
class ActionStoreKeeperPaste final : public SendRequest<Shared::StoreKeeperPasteRequest> {
public:
    using Modes = std::array<std::uint32_t, Database::kGoodCount>;
    using Entries = Shared::StoreKeeperPasteRequest::Entries;

    // A mode travels as its low byte. Bit i of a mask stands for good i.
    ActionStoreKeeperPaste(Database::StoreKeeper* keeper, const Modes& modes, const Entries& entries,
                           std::uint32_t firstMask, std::uint32_t secondMask)
        : SendRequest({.storeKeeper = keeper,
                       .order = lowBytes(modes),
                       .entries = entries,
                       .mask1 = firstMask,
                       .mask0 = secondMask})
    {
    }

private:
    // Runs while the payload is being built, hence static: it needs nothing from the unfinished
    // object.
    static Shared::StoreKeeperPasteRequest::Order lowBytes(const Modes& modes)
    {
        Shared::StoreKeeperPasteRequest::Order order{};
        for (std::size_t good = 0; good < Database::kGoodCount; ++good) {
            // The cast drops the higher bits: mode 258 arrives as 2, and only 0 to 255 pass
            // unchanged.
            order[good] = static_cast<std::uint8_t>(modes[good]);
        }
        return order;
    }
};

} // namespace Client
