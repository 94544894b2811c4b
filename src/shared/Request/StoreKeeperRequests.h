#pragma once
// The store keeper of a player's trading office: hiring and dismissing him, and his settings per
// good. Each good has two sides, each a price (a factor of the good's standard price) and an
// amount; a setting with a negative price is out of use.
#include "core/RefPtr.h"
#include "database/GameNumbers.h"
#include "database/Trade/OrderEntry.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Office.h"
#include "shared/Request/RequestAction.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Shared {

// The office, alone: the layout of hiring and dismissing its store keeper.
struct StoreKeeperOfficeLayout {
    Core::RefPtr<Database::Office> office{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.office);
    }
};

// The office hires a store keeper, who trades for it once a day from the next day on.
using StoreKeeperCreateRequest = NumberedRequest<Cl2SvActionType::StoreKeeperCreate, StoreKeeperOfficeLayout>;
// The office dismisses its store keeper; his daily trade ends with him.
using StoreKeeperRemoveRequest = NumberedRequest<Cl2SvActionType::StoreKeeperRemove, StoreKeeperOfficeLayout>;

// One side of a good's setting is put in use (at the owner's remembered price) or out of use
// (price and amount kept, made negative).
struct StoreKeeperActivateGoodsRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::StoreKeeperActivateGoods;

    Core::RefPtr<Database::StoreKeeper> storeKeeper{};
    std::uint8_t good = 0;
    bool side = false; // side 1; any value but 0 reads true
    bool activate = false;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.storeKeeper);
        v.field(self.good, self.side, self.activate);
    }
};

// One side of a good's setting gets its amount and price; the owner remembers the price for the
// good and side, whatever its sign.
struct StoreKeeperUpdateGoodsRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::StoreKeeperUpdateGoods;

    Core::RefPtr<Database::StoreKeeper> storeKeeper{};
    std::uint8_t good = 0;
    bool side = false; // side 1; any value but 0 reads true
    std::int32_t amount = 0;
    float price = 0.0f;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.storeKeeper);
        v.field(self.good, self.side, self.amount, self.price);
    }
};

// A good moves to a place of the priority order.
struct StoreKeeperPriorityRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::StoreKeeperPriority;

    Core::RefPtr<Database::StoreKeeper> storeKeeper{};
    std::uint8_t good = 0;
    std::uint8_t position = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.storeKeeper);
        v.field(self.good, self.position);
    }
};

// A good's keep flag of one side is set or cleared. Each flag is true only as 1.
struct StoreKeeperLockRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::StoreKeeperLock;

    Core::RefPtr<Database::StoreKeeper> storeKeeper{};
    std::uint8_t good = 0;
    bool side = false; // side 1
    bool on = false;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.storeKeeper);
        v.field(self.good);
        v.strictBool(self.side);
        v.strictBool(self.on);
    }
};

// Every setting at once, as copied from another store keeper: the good on each place of the
// priority order, the four values of each good and both keep masks (bit i for good i).
struct StoreKeeperPasteRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::StoreKeeperPaste;
    static constexpr std::uint8_t kEmptyPlace = Database::StoreKeeper::kEmptyPlace;
    using Order = std::array<std::uint8_t, Database::kGoodCount>;
    using Entries = std::array<Database::OrderEntry, Database::kGoodCount>;

    Core::RefPtr<Database::StoreKeeper> storeKeeper{};
    Order order{}; // the good per place, kEmptyPlace for none
    Entries entries{};
    std::uint32_t mask1 = 0; // side 1
    std::uint32_t mask0 = 0; // side 0

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.storeKeeper);
        for (std::size_t i = 0; i < Database::kGoodCount; ++i) {
            auto& entry = self.entries[i];
            v.field(self.order[i], entry.price0, entry.price1, entry.amount0, entry.amount1);
        }
        v.field(self.mask1, self.mask0);
    }
};

} // namespace Shared
