#pragma once
// A player's requests about the store keeper of his trading office: hiring and dismissing him and
// changing his settings per good (the price and amount of each side, the priority order, the keep
// flags, or all of them at once from another keeper's copy).
//
// Who may ask: the office, or the store keeper's office, must be the sender's trader's; a good is
// one of the 20 goods and a place of the priority order one of its 20 places (a copied order may
// also hold the empty place). Otherwise nothing happens.
#include "server/ServerRequest.h"

#include "core/RefPtr.h"
#include "database/Trade/OrderEntry.h"

#include <array>
#include <cstdint>

namespace Database {
class Office;
class StoreKeeper;
class World;
} // namespace Database

namespace Server {

// The office hires a store keeper, who trades for it from the next day on, once a day.
class ServerActionStoreKeeperCreate final : public FieldRequest<ServerActionStoreKeeperCreate> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::StoreKeeperCreate;
    static constexpr std::uint32_t kFirstRunSteps = 256; // a day after the hiring

    ServerActionStoreKeeperCreate();
    explicit ServerActionStoreKeeperCreate(Database::Office* office);
    ~ServerActionStoreKeeperCreate() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_office);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Office> m_office;
};

// The office dismisses its store keeper; his daily trade ends with him.
class ServerActionStoreKeeperRemove final : public FieldRequest<ServerActionStoreKeeperRemove> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::StoreKeeperRemove;

    ServerActionStoreKeeperRemove();
    explicit ServerActionStoreKeeperRemove(Database::Office* office);
    ~ServerActionStoreKeeperRemove() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_office);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Office> m_office;
};

// One side of a good's setting is put in use (at the owner's remembered price) or out of use
// (price and amount kept, made negative).
class ServerActionStoreKeeperActivateGoods final : public FieldRequest<ServerActionStoreKeeperActivateGoods> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::StoreKeeperActivateGoods;
    // The price a setting takes without remembered prices, per difficulty level, for side 1 and
    // side 0: the standard price itself (prices are factors of the standard price).
    struct DefaultPrices {
        float side1;
        float side0;
    };
    static constexpr std::array<DefaultPrices, 3> kDefaultPrices = {{{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}}};

    ServerActionStoreKeeperActivateGoods();
    ServerActionStoreKeeperActivateGoods(Database::StoreKeeper* keeper, std::uint8_t good, bool side, bool activate);
    ~ServerActionStoreKeeperActivateGoods() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_keeper);
        v.field(self.m_good, self.m_side, self.m_activate);
    }

    void execute(Shared::ActionContext& context) override;

    // The default price of the side at the world's difficulty (levels past the table use level 0).
    static float defaultPrice(const Database::World* world, bool side);
    // A price made negative: a positive p becomes -p, 0 becomes -1, a negative one stays.
    static float deactivatedPrice(float price);

private:
    Core::RefPtr<Database::StoreKeeper> m_keeper;
    std::uint8_t m_good = 0;
    std::uint8_t m_side = 0;     // not 0: side 1
    std::uint8_t m_activate = 0; // not 0: in use
};

// One side of a good's setting gets its amount and price; the owner remembers the price for the
// good and side, whatever its sign.
class ServerActionStoreKeeperUpdateGoods final : public FieldRequest<ServerActionStoreKeeperUpdateGoods> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::StoreKeeperUpdateGoods;

    ServerActionStoreKeeperUpdateGoods();
    ServerActionStoreKeeperUpdateGoods(Database::StoreKeeper* keeper, std::uint8_t good, bool side,
                                       std::int32_t amount, float price);
    ~ServerActionStoreKeeperUpdateGoods() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_keeper);
        v.field(self.m_good, self.m_side, self.m_amount, self.m_price);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::StoreKeeper> m_keeper;
    std::uint8_t m_good = 0;
    std::uint8_t m_side = 0; // not 0: side 1
    std::int32_t m_amount = 0;
    float m_price = 0.0f;
};

// A good moves to a place of the priority order.
class ServerActionStoreKeeperPriority final : public FieldRequest<ServerActionStoreKeeperPriority> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::StoreKeeperPriority;

    ServerActionStoreKeeperPriority();
    ServerActionStoreKeeperPriority(Database::StoreKeeper* keeper, std::uint8_t good, std::uint8_t position);
    ~ServerActionStoreKeeperPriority() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_keeper);
        v.field(self.m_good, self.m_position);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::StoreKeeper> m_keeper;
    std::uint8_t m_good = 0;
    std::uint8_t m_position = 0;
};

// A good's keep flag of one side is set or cleared: the first flag names the side (1: side 1),
// the second whether the flag is set.
class ServerActionStoreKeeperLock final : public FieldRequest<ServerActionStoreKeeperLock> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::StoreKeeperLock;

    ServerActionStoreKeeperLock();
    ServerActionStoreKeeperLock(Database::StoreKeeper* keeper, std::uint8_t good, bool first, bool second);
    ~ServerActionStoreKeeperLock() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_keeper);
        v.field(self.m_good, self.m_first, self.m_second);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::StoreKeeper> m_keeper;
    std::uint8_t m_good = 0;
    std::uint8_t m_first = 0;  // 1: set
    std::uint8_t m_second = 0; // 1: set
};

// Every setting at once, as copied from another store keeper: the good on each place of the
// priority order (20: empty), the four values of each good and both keep masks.
class ServerActionStoreKeeperPaste final : public FieldRequest<ServerActionStoreKeeperPaste> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::StoreKeeperPaste;
    static constexpr std::size_t kGoodCount = 20;
    static constexpr std::uint8_t kEmptyPlace = 20;
    using Order = std::array<std::uint8_t, kGoodCount>;
    using Entries = std::array<Database::OrderEntry, kGoodCount>;

    ServerActionStoreKeeperPaste();
    ServerActionStoreKeeperPaste(Database::StoreKeeper* keeper, const Order& order, const Entries& entries,
                                 std::uint32_t mask1, std::uint32_t mask0);
    ~ServerActionStoreKeeperPaste() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_keeper);
        for (std::size_t i = 0; i < kGoodCount; ++i) {
            auto& entry = self.m_entries[i];
            v.field(self.m_order[i], entry.price0, entry.price1, entry.amount0, entry.amount1);
        }
        v.field(self.m_mask1, self.m_mask0);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::StoreKeeper> m_keeper;
    Order m_order = {};
    Entries m_entries = {};
    std::uint32_t m_mask1 = 0;
    std::uint32_t m_mask0 = 0;
};

} // namespace Server
