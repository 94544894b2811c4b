#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"

#include <cstdint>

namespace Database {

class Convoy;
class Hideout;
class Town;
class Trader;

// A ship of a trader: sails in a convoy, or lies laid up at a town or hideout while it is in
// none. The convoy sails at the speed of its slowest ship and carries the sum of their capacities.
class Ship : public Record<Ship> {
public:
    static constexpr const char* kTypeName = "Ship";
    static constexpr std::uint32_t kTypeVersion = 0;

    static constexpr std::uint32_t kChangeFlag = 0x1;
    static constexpr std::uint32_t kChangeValueR = 0x2;
    static constexpr std::uint32_t kChangeHitPoints = 0x4;
    static constexpr std::uint32_t kChangeSpeed = 0x8;
    static constexpr std::uint32_t kChangeValueQ = 0x10;

    static constexpr std::uint8_t kNoType = 255;
    // Flag byte: a ship without this bit sets bit 3 of its convoy's flag word.
    static constexpr std::uint8_t kFlagByteBit = 0x2;
    // Wear counts fractions of a hit point in 1/32768.
    static constexpr std::uint32_t kWearUnit = 0x8000;
    // The crew (valueR) counts thousandths of a sailor.
    static constexpr std::uint32_t kCrewUnit = 1000;

    // How far the hit points are down after wear.
    enum class HullState : std::uint8_t {
        Sound = 0,
        BelowTenth = 1,   // under a tenth of the maximum
        BelowHundredth = 3, // under a hundredth of the maximum, or none left
    };

    Ship();
    ~Ship() override;

    void setOwner(Trader* owner);
    // With a convoy a laid-up ship leaves its lay-up location; without one its flag is cleared.
    void setConvoy(Convoy* convoy);
    // The lay-up location when it is a town.
    Town* getTown() const;
    // With a location, a ship in a convoy leaves it.
    void setLayUpLocation(Hideout* location);
    void setFlag(bool on);
    // Marks the hit points changed only when their thousands change.
    void setHitPoints(std::uint32_t value);
    // One whole hit point less (none below 0); marks the hit points whatever the thousands do.
    void loseHitPoint();
    // Adds wear; whole hit points worn away are lost, never below 0.
    HullState applyWear(std::uint32_t amount);
    // Repairs a ship at 5 % of its maximum or less by the rate; false (nothing done) above that.
    bool repairStep(std::uint16_t rate);

    Trader* owner() const { return m_owner.get(); }
    Convoy* convoy() const { return m_convoy.get(); }
    Hideout* layUpLocation() const { return m_layUpLocation.get(); }
    float speed() const { return m_speed; }
    void setSpeed(float speed);
    std::uint32_t valueQ() const { return m_valueQ; }
    void setValueQ(std::uint32_t value);
    std::uint16_t capacity() const { return m_capacity; }
    void setCapacity(std::uint16_t capacity) { m_capacity = capacity; }
    std::uint32_t hitPoints() const { return m_hitPoints; }
    std::uint32_t maximumHitPoints() const { return m_maximumHitPoints; }
    void setMaximumHitPoints(std::uint32_t value) { m_maximumHitPoints = value; }
    // The figures of an upgrade level; marks the hit-point group, which carries the new maximum.
    void applyUpgrade(std::uint8_t level, std::uint8_t guns, std::uint32_t maximumHitPoints, std::uint16_t capacity,
                      std::uint16_t gunCrew);
    std::uint16_t wear() const { return m_wear; }
    void setWear(std::uint16_t wear) { m_wear = wear; }
    std::uint32_t valueR() const { return m_valueR; }
    void setValueR(std::uint32_t value);
    std::uint16_t valueS() const { return m_valueS; }
    void setValueS(std::uint16_t value) { m_valueS = value; }
    std::uint8_t type() const { return m_type; }
    void setType(std::uint8_t type) { m_type = type; }
    std::uint8_t byteT() const { return m_byteT; }
    void setByteT(std::uint8_t value) { m_byteT = value; }
    std::uint8_t valueByte() const { return m_valueByte; }
    // The guns the ship carries (its value byte).
    std::uint8_t cannonCount() const { return m_valueByte; }
    void setValueByte(std::uint8_t value) { m_valueByte = value; }
    std::uint8_t flagByte() const { return m_flagByte; }
    void setFlagByte(std::uint8_t value) { m_flagByte = value; }
    bool flag() const { return m_shipFlag != 0; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_owner, self.m_convoy, self.m_layUpLocation);
        v.field(self.m_speed, self.m_valueQ, self.m_capacity, self.m_hitPoints, self.m_maximumHitPoints, self.m_wear,
                self.m_valueR, self.m_valueS, self.m_type, self.m_byteT, self.m_valueByte, self.m_flagByte,
                self.m_shipFlag);
    }

private:
    friend struct SyncBody<Ship>;

    Core::RefPtr<Trader> m_owner;
    Core::RefPtr<Convoy> m_convoy;
    Core::RefPtr<Hideout> m_layUpLocation; // only while in no convoy
    float m_speed = 0.0f;
    std::uint32_t m_valueQ = 0;
    std::uint16_t m_capacity = 0; // cargo units
    std::uint32_t m_hitPoints = 0;
    std::uint32_t m_maximumHitPoints = 0;
    std::uint16_t m_wear = 0; // 15 bits used
    std::uint32_t m_valueR = 0;
    std::uint16_t m_valueS = 0;
    std::uint8_t m_type = kNoType; // index into the rule tables
    std::uint8_t m_byteT = 0;
    std::uint8_t m_valueByte = 0; // summed into the convoy's ship value sum
    std::uint8_t m_flagByte = 0;
    std::uint8_t m_shipFlag = 0; // 0 or 1
};

} // namespace Database
