#pragma once
// The storekeepers of the trading offices: hiring and dismissing one, and his orders per good.
#include "client/Action/Send/SendAction.h"
#include "database/Trade/OrderEntry.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Office.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Client {

class ActionStoreKeeperCreate final : public SendAction<ActionStoreKeeperCreate> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::StoreKeeperCreate;

    explicit ActionStoreKeeperCreate(Database::Office* office) : m_office(office) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_office);
    }

private:
    Core::RefPtr<Database::Office> m_office;
};

class ActionStoreKeeperRemove final : public SendAction<ActionStoreKeeperRemove> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::StoreKeeperRemove;

    explicit ActionStoreKeeperRemove(Database::Office* office) : m_office(office) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_office);
    }

private:
    Core::RefPtr<Database::Office> m_office;
};

class ActionStoreKeeperActivateGoods final : public SendAction<ActionStoreKeeperActivateGoods> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::StoreKeeperActivateGoods;

    ActionStoreKeeperActivateGoods(Database::StoreKeeper* keeper, std::uint8_t good, bool side, bool activate)
        : m_keeper(keeper), m_good(good), m_side(side), m_activate(activate)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_keeper);
        v.field(self.m_good, self.m_side, self.m_activate);
    }

private:
    Core::RefPtr<Database::StoreKeeper> m_keeper;
    std::uint8_t m_good;
    bool m_side;
    bool m_activate;
};

class ActionStoreKeeperUpdateGoods final : public SendAction<ActionStoreKeeperUpdateGoods> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::StoreKeeperUpdateGoods;

    ActionStoreKeeperUpdateGoods(Database::StoreKeeper* keeper, std::uint8_t good, bool side, std::int32_t amount,
                                 float price)
        : m_keeper(keeper), m_good(good), m_side(side), m_amount(amount), m_price(price)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_keeper);
        v.field(self.m_good, self.m_side, self.m_amount, self.m_price);
    }

private:
    Core::RefPtr<Database::StoreKeeper> m_keeper;
    std::uint8_t m_good;
    bool m_side;
    std::int32_t m_amount;
    float m_price;
};

class ActionStoreKeeperLock final : public SendAction<ActionStoreKeeperLock> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::StoreKeeperLock;

    ActionStoreKeeperLock(Database::StoreKeeper* keeper, std::uint8_t good, bool first, bool second)
        : m_keeper(keeper), m_good(good), m_first(first), m_second(second)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_keeper);
        v.field(self.m_good, self.m_first, self.m_second);
    }

private:
    Core::RefPtr<Database::StoreKeeper> m_keeper;
    std::uint8_t m_good;
    bool m_first;
    bool m_second;
};

// Every good's orders at once, as copied from another storekeeper.
class ActionStoreKeeperPaste final : public SendAction<ActionStoreKeeperPaste> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::StoreKeeperPaste;
    static constexpr std::size_t kGoodCount = 20;
    using Modes = std::array<std::uint32_t, kGoodCount>;
    using Entries = std::array<Database::OrderEntry, kGoodCount>;

    // Bit i of a mask stands for good i.
    ActionStoreKeeperPaste(Database::StoreKeeper* keeper, const Modes& modes, const Entries& entries,
                           std::uint32_t firstMask, std::uint32_t secondMask)
        : m_keeper(keeper), m_modes(modes), m_entries(entries), m_firstMask(firstMask), m_secondMask(secondMask)
    {
    }

    // A mode travels as its low byte.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_keeper);
        for (std::size_t good = 0; good < kGoodCount; ++good) {
            const Database::OrderEntry& entry = self.m_entries[good];
            v.template as<std::uint8_t>(self.m_modes[good]);
            v.field(entry.price0, entry.price1, entry.amount0, entry.amount1);
        }
        v.field(self.m_firstMask, self.m_secondMask);
    }

private:
    Core::RefPtr<Database::StoreKeeper> m_keeper;
    Modes m_modes;
    Entries m_entries;
    std::uint32_t m_firstMask;
    std::uint32_t m_secondMask;
};

} // namespace Client
