#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"
#include "database/RecordArray.h"
#include "database/Traders/OfficeSettings.h"

#include <array>
#include <cstdint>

namespace Database {

class Building;
class LimitedContainer;
class OfficeBalance;
class StoreKeeper;
class Town;
class Trader;

// A trader's trading office in a town: its storage, its buildings, an optional store keeper,
// its balance and its goods industry.
class Office : public Record<Office> {
public:
    static constexpr const char* kTypeName = "Office";
    static constexpr std::uint32_t kTypeVersion = 4;

    // The cart-order block that layout 3 kept after valueA: read and dropped.
    struct DroppedCartOrders {
        std::uint16_t carts = 0;
        std::array<std::uint8_t, 8> slots = {};
        std::uint8_t countdown = 0;
        std::uint8_t usedSlots = 0;

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.field(self.carts, self.slots, self.countdown, self.usedSlots);
        }
    };

    Office();
    ~Office() override;

    void initialize(Trader* owner, Town* town, LimitedContainer* storage, OfficeBalance* balance);
    // The owner's kind; 0 without an owner.
    std::uint32_t getOwnerValue() const;
    // Detaches the buildings and lets go of owner, town and storage; store keeper and balance
    // first let go of the office.
    void releaseAll();

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.owner, self.town, self.storeKeeper, self.buildings, self.storage, self.balance);
        v.field(self.settings, self.valueA);
        if (version == 1) {
            v.skip(Serialization::Stored<std::uint32_t>{});
        } else if (version == 3) {
            v.skip(Serialization::Stored<DroppedCartOrders>{});
        }
    }

    Core::RefPtr<Trader> owner;
    Core::RefPtr<Town> town;
    Core::RefPtr<StoreKeeper> storeKeeper;
    RecordArray<Building> buildings;
    Core::RefPtr<LimitedContainer> storage;
    Core::RefPtr<OfficeBalance> balance;
    OfficeSettings settings;
    std::uint32_t valueA = 0;
};

} // namespace Database
