#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/ShipOrder.h"
#include "database/GameNumbers.h"
#include "database/Record.h"
#include "database/RecordArray.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Database {

class Building;
class Ship;
class Town;

// A town's shipyard: the ships offered there, the queue of ship-building orders with the clock
// of the order in progress, and the goods that order still needs.
class ShipYard : public Record<ShipYard> {
public:
    static constexpr const char* kTypeName = "ShipYard";
    static constexpr std::uint32_t kTypeVersion = 2;

    // Goods from this one on have no bit in the missing-goods mask.
    static constexpr std::uint32_t kFirstGoodWithoutBit = 16;

    static constexpr std::uint32_t kChangeShortA = 0x1;
    static constexpr std::uint32_t kChangeByteA = 0x2;
    static constexpr std::uint32_t kChangeBuildClock = 0x4;
    static constexpr std::uint32_t kChangeShortB = 0x8;
    // Byte B has a bit but no field in the synchronisation: the clients see only that it changed.
    static constexpr std::uint32_t kChangeByteB = 0x10;
    static constexpr std::uint32_t kChangeMissingGoods = 0x20;

    using Orders = std::vector<std::shared_ptr<ShipOrder>>;

    ShipYard();
    ~ShipYard() override;

    void initialize(Town* town);
    // Lets go of the town, of the ships (each first letting go of what it holds) and of the
    // orders (each first letting go of its orderer).
    void releaseAll();

    // The ship lies up at the yard's town without convoy, owner or offer value, and is offered
    // here (once).
    void addShip(Ship* ship);
    // Clears the ship's offer value; it is no longer offered here (the last ship takes its place).
    void removeShip(Ship* ship);

    // Queues an order of days × 256 steps; an order into an empty queue starts the build clock at
    // the current step of the town's world.
    void addOrder(Dataset* orderer, std::uint32_t value, std::uint8_t flag, std::uint32_t days);
    // Any order but the one in progress (index 0) leaves the queue.
    void cancelOrder(std::uint32_t index);
    // The order in progress leaves the queue, and any empty entries that then lead it.
    void popOrder();
    // Takes an amount of a good from what the order in progress needs; only an amount beyond
    // the need clears the good's missing bit.
    void takeGood(std::uint32_t good, std::uint32_t amount);
    // Whether the town's shipyard building stands and is not under construction; the building
    // is looked up among the town's buildings once and kept.
    bool hasFreeYardBuilding();

    Town* town() const { return m_town.get(); }
    Building* yardBuilding() const { return m_yardBuilding.get(); }
    const RecordArray<Ship>& ships() const { return m_ships; }
    const Orders& orders() const { return m_orders; }
    std::uint32_t buildClock() const { return m_buildClock; }
    void setBuildClock(std::uint32_t step);
    std::uint16_t shortA() const { return m_shortA; }
    void setShortA(std::uint16_t value);
    std::uint16_t shortB() const { return m_shortB; }
    void setShortB(std::uint16_t value);
    // Both 16-bit values of a new yard: marks both bits even when a value stays.
    void setShorts(std::uint16_t a, std::uint16_t b);
    std::uint8_t byteA() const { return m_byteA; }
    void setByteA(std::uint8_t value);
    std::uint8_t byteB() const { return m_byteB; }
    void setByteB(std::uint8_t value);
    // Bit g: good g is still lacking for the order in progress (goods 0..15).
    std::uint16_t missingGoods() const { return m_missingGoods; }
    void setMissingGoods(std::uint16_t mask);
    std::uint16_t neededGoods(std::uint32_t good) const { return good < kGoodCount ? m_neededGoods[good] : 0; }
    // A changed amount of a good with a missing bit marks the missing goods.
    void setNeededGoods(std::uint32_t good, std::uint16_t amount);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.m_town);
        v.since(version, 2, self.m_yardBuilding);
        v.field(self.m_ships, self.m_orders, self.m_buildClock, self.m_shortA, self.m_shortB, self.m_missingGoods);
        v.field(self.m_byteA, self.m_byteB, self.m_neededGoods);
        if (version == 0) {
            v.onLoad(self, [](auto& yard) { yard.convertOrderTimes(); });
        }
    }

private:
    friend struct SyncBody<ShipYard>;

    // Layout 0 kept cumulative times: each order's duration counted from the first order.
    void convertOrderTimes();

    Core::RefPtr<Town> m_town;
    Core::RefPtr<Building> m_yardBuilding;
    RecordArray<Ship> m_ships; // laid up here, without owner
    Orders m_orders;           // entry 0 is the order in progress
    std::uint32_t m_buildClock = 0; // world step at which the order in progress is due
    std::uint16_t m_shortA = 0;
    std::uint16_t m_shortB = 0;
    std::uint16_t m_missingGoods = 0;
    std::uint8_t m_byteA = 0;
    std::uint8_t m_byteB = 0;
    std::array<std::uint16_t, kGoodCount> m_neededGoods = {};
};

} // namespace Database
