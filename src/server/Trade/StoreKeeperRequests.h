#pragma once
// A player's requests about the store keeper of his trading office: hiring and dismissing him and
// changing his settings per good (the price and amount of each side, the priority order, the keep
// flags, or all of them at once from another keeper's copy).
//
// Who may ask: the office, or the store keeper's office, must be the sender's trader's; a good is
// one of the 20 goods and a place of the priority order one of its 20 places (a copied order may
// also hold the empty place). Otherwise nothing happens.
#include "database/World/GameDate.h"
#include "server/Engine/ServerRequest.h"
#include "shared/Request/StoreKeeperRequests.h"

#include <array>
#include <cstdint>

namespace Database {
class World;
} // namespace Database

namespace Server {

// The office hires a store keeper, who trades for it from the next day on, once a day.
class ServerActionStoreKeeperCreate final : public PayloadRequest<Shared::StoreKeeperCreateRequest> {
public:
    static constexpr std::uint32_t kFirstRunSteps = Database::GameDate::kStepsPerDay; // a day after the hiring

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The office dismisses its store keeper; his daily trade ends with him.
class ServerActionStoreKeeperRemove final : public PayloadRequest<Shared::StoreKeeperRemoveRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// One side of a good's setting is put in use (at the owner's remembered price) or out of use
// (price and amount kept, made negative).
class ServerActionStoreKeeperActivateGoods final : public PayloadRequest<Shared::StoreKeeperActivateGoodsRequest> {
public:
    // The price a setting takes without remembered prices, per difficulty level, for side 1 and
    // side 0: the standard price itself (prices are factors of the standard price).
    struct DefaultPrices {
        float side1;
        float side0;
    };
    static constexpr std::array<DefaultPrices, 3> kDefaultPrices = {{{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}}};

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;

    // The default price of the side at the world's difficulty (levels past the table use level 0).
    static float defaultPrice(const Database::World* world, bool side);
    // A price made negative: a positive p becomes -p, 0 becomes -1, a negative one stays.
    static float deactivatedPrice(float price);
};

// One side of a good's setting gets its amount and price; the owner remembers the price for the
// good and side, whatever its sign.
class ServerActionStoreKeeperUpdateGoods final : public PayloadRequest<Shared::StoreKeeperUpdateGoodsRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A good moves to a place of the priority order.
class ServerActionStoreKeeperPriority final : public PayloadRequest<Shared::StoreKeeperPriorityRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A good's keep flag of one side is set or cleared.
class ServerActionStoreKeeperLock final : public PayloadRequest<Shared::StoreKeeperLockRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// Every setting at once, as copied from another store keeper: the good on each place of the
// priority order, the four values of each good and both keep masks.
class ServerActionStoreKeeperPaste final : public PayloadRequest<Shared::StoreKeeperPasteRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

} // namespace Server
