#pragma once
#include "core/RefPtr.h"
#include "database/Battles/BattleReport.h"
#include "database/Record.h"
#include "database/RecordArray.h"
#include "database/SeaMap/Mover.h"
#include "database/SeaMap/SeaMapCell.h"
#include "database/Trade/LoadHistory.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Database {

class AutoTradeLogic;
class Captain;
class GoodsContainer;
class Hideout;
class Ship;
class Town;
class Trader;

// A fleet of ships under one owner: lies in a town or hideout, or sails the sea map along a
// route. Its ships carry the cargo of its goods container; a captain may command it.
class Convoy : public Record<Convoy> {
public:
    static constexpr const char* kTypeName = "Convoy";
    static constexpr std::uint32_t kTypeVersion = 6;

    static constexpr std::uint32_t kChangeState = 0x1;
    static constexpr std::uint32_t kChangeMode = 0x2;
    static constexpr std::uint32_t kChangeValuesOP = 0x4;
    static constexpr std::uint32_t kChangeFlags = 0x8;
    static constexpr std::uint32_t kChangeByteN = 0x10;
    static constexpr std::uint32_t kChangeTownIndex = 0x20;
    static constexpr std::uint32_t kChangeCondition = 0x40;

    // Flag word.
    static constexpr std::uint16_t kStateFlag = 0x1;
    static constexpr std::uint16_t kShipLacksFlagBit = 0x8; // a ship's flag byte lacks Ship::kFlagByteBit
    static constexpr std::uint16_t kNamedTownValid = 0x10;

    // States that the operations end: a convoy waiting for its trade logic, one waiting for a
    // flagged ship.
    static constexpr std::uint32_t kStateAwaitingLogic = 3;
    static constexpr std::uint32_t kStateAwaitingFlaggedShip = 8;
    static constexpr std::uint32_t kDefaultMode = 3;
    static constexpr std::uint8_t kNoTown = 255;
    static constexpr std::int16_t kNoName = -1;
    static constexpr std::uint8_t kFullCondition = 100;

    // The speed of a convoy without ships; each ship's own speed is lower.
    static constexpr float kNoShipSpeed = 100000.0f;
    // Per whole level of the captain's sailing skill.
    static constexpr float kSkillSpeedFactor = 0.02f;
    // For a human player's convoy once the world's research holds kResearchSpeedBit.
    static constexpr float kResearchSpeedFactor = 1.1f;
    static constexpr std::uint16_t kResearchSpeedBit = 0x20;

    static constexpr std::uint8_t kInitialLoad = 60;

    Convoy();
    ~Convoy() override;

    // Load history all 60, the values 0, no town index; holds owner and cargo.
    void initialize(Trader* owner, GoodsContainer* cargo, std::int16_t nameValue);
    // The location when it is a town.
    Town* getTown() const;
    // Arrives at the location (null: at sea) at the world time of its world, or else of the
    // owner's world.
    void setLocation(Hideout* location);
    // Each notes the fleet time; a ship already listed (or null) is not added twice.
    void addShip(Ship* ship);
    void removeShip(Ship* ship);
    // Ship value sum, the flag of ships lacking the flag-byte bit, cargo capacity and speed from
    // the ships, the captain and the owner's research.
    void recalculate();
    void setTargetPosition(SeaMapCell cell);
    // The target town when it is a town.
    Town* getTargetTown() const;
    // Heads for the town's cell; the follow target is dropped.
    void setTargetTown(Hideout* town);
    // Heads for the other convoy's cell; the target town is dropped.
    void setFollowTarget(Convoy* other);
    // Shifts the cargo's fill percentage into the load history.
    void recordLoad();
    void setAutoTradeLogic(AutoTradeLogic* logic);
    void setStateFlag(bool on);
    std::uint32_t countFlaggedShips() const;
    void setBattleReport(const BattleReport& report);
    // The town's index byte; kNoTown without a town.
    void setTownIndex(const Town* town);
    // The hit points of the ships in percent of their maxima; kept while the maxima sum to 0.
    std::uint8_t updateCondition();
    // Takes a condition computed elsewhere; the change bit is set even when it is the same.
    void setCondition(std::uint8_t percent)
    {
        m_condition = percent;
        markChanged(kChangeCondition);
    }
    // The ship of the largest type, then the largest value byte, then the earliest.
    Ship* leadShip() const;
    // Gives up ships, captain, location, targets, owner, cargo, trade logic, report and route.
    void dissolve();

    Trader* owner() const { return m_owner.get(); }
    Hideout* location() const { return m_location.get(); }
    Captain* captain() const { return m_captain.get(); }
    // A new captain (or none) takes command: the figures are recalculated at once, so that the
    // speed follows his sailing skill however he came aboard.
    void setCaptain(Captain* captain);
    const RecordArray<Ship>& ships() const { return m_ships; }
    GoodsContainer* cargo() const { return m_cargo.get(); }
    AutoTradeLogic* autoTradeLogic() const { return m_autoTrade.get(); }
    Mover& mover() { return m_mover; }
    const Mover& mover() const { return m_mover; }
    std::uint32_t state() const { return m_state; }
    void setState(std::uint32_t state);
    std::uint32_t mode() const { return m_mode; }
    void setMode(std::uint32_t mode);
    std::uint32_t valueK() const { return m_valueK; }
    void setValueK(std::uint32_t value) { m_valueK = value; }
    std::uint32_t arrivalTime() const { return m_arrivalTime; }
    std::uint32_t fleetTime() const { return m_fleetTime; }
    void setFleetTime(std::uint32_t step) { m_fleetTime = step; }
    std::uint32_t valueL() const { return m_valueL; }
    void setValueL(std::uint32_t value) { m_valueL = value; }
    const LoadHistory& loadHistory() const { return m_loadHistory; }
    void setLoadHistory(const LoadHistory& history) { m_loadHistory = history; }
    // The town the rules named to the convoy; kNoTown while the flag word lacks kNamedTownValid.
    std::uint8_t namedTown() const { return m_namedTown; }
    // Names a town (kNoTown clears it) together with its flag bit.
    void setNamedTown(std::uint8_t town);
    std::uint8_t byteM() const { return m_byteM; }
    void setByteM(std::uint8_t value) { m_byteM = value; }
    std::uint8_t byteN() const { return m_byteN; }
    void setByteN(std::uint8_t value);
    std::uint8_t condition() const { return m_condition; }
    std::uint8_t townIndex() const { return m_townIndex; }
    std::uint16_t flagWord() const { return m_flagWord; }
    // Sets or clears bits of the flag word that the rules keep.
    void setFlags(std::uint16_t bits, bool on);
    std::int16_t nameValue() const { return m_nameValue; }
    void setNameValue(std::int16_t value) { m_nameValue = value; }
    std::uint16_t valueO() const { return m_valueO; }
    std::uint16_t valueP() const { return m_valueP; }
    void setValuesOP(std::uint16_t o, std::uint16_t p);
    std::uint16_t shipValueSum() const { return m_shipValueSum; }
    const BattleReport* battleReport() const { return m_battleReport.get(); }
    SeaMapCell targetCell() const { return m_targetCell; }
    Hideout* targetTown() const { return m_targetTown.get(); }
    Convoy* followTarget() const { return m_followTarget.get(); }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.m_owner, self.m_location, self.m_captain, self.m_ships, self.m_cargo, self.m_autoTrade);
        v.field(self.m_mover, self.m_state, self.m_valueK, self.m_mode);
        if (version < 6) {
            v.onLoad(self, [](auto& convoy) { convoy.m_mode += convoy.m_mode >= 5 ? 1 : 0; });
        }
        v.field(self.m_arrivalTime, self.m_fleetTime);
        v.since(version, 3, self.m_valueL, 0u);
        // Before layout 2 the named town's byte held an older state byte.
        v.field(self.m_loadHistory, self.m_namedTown, self.m_byteM, self.m_byteN);
        if (version == 4 || version >= 6) {
            v.field(self.m_condition);
        } else {
            v.onLoad(self, [](auto& convoy) { convoy.m_condition = kFullCondition; });
        }
        v.since(version, 5, self.m_townIndex, kNoTown);
        if (version >= 1) {
            v.field(self.m_flagWord);
        } else {
            v.convert(self, Serialization::Stored<std::uint8_t>{},
                      [](auto& convoy, std::uint8_t stored) { convoy.m_flagWord = stored != 0 ? kStateFlag : 0; });
            v.convert(self, Serialization::Stored<std::uint8_t>{}, [](auto& convoy, std::uint8_t stored) {
                convoy.m_flagWord = static_cast<std::uint16_t>(convoy.m_flagWord | (stored != 0 ? 0x2 : 0));
            });
        }
        if (version < 2) {
            v.onLoad(self, [](auto& convoy) { convoy.convertOlderStateByte(); });
        }
        v.field(self.m_nameValue, self.m_targetCell, self.m_targetTown, self.m_followTarget);
        v.field(self.m_valueO, self.m_valueP, self.m_shipValueSum);
        if (version < 4 || version == 5) {
            v.skip(Serialization::Stored<std::uint16_t>{});
        }
        v.field(self.m_battleReport);
    }

private:
    friend struct SyncBody<Convoy>;

    // Fleet time: the world time of the location's world, when there is one.
    void noteFleetChange();
    // The older state byte read into the named town's place: its bit 0x2 clear means a ship
    // lacks the flag-byte bit; no town is named.
    void convertOlderStateByte();

    Core::RefPtr<Trader> m_owner;
    Core::RefPtr<Hideout> m_location; // null at sea
    Core::RefPtr<Captain> m_captain;
    RecordArray<Ship> m_ships;
    Core::RefPtr<GoodsContainer> m_cargo;
    Core::RefPtr<AutoTradeLogic> m_autoTrade;
    Mover m_mover;
    std::uint32_t m_state = 0;
    std::uint32_t m_mode = kDefaultMode;
    std::uint32_t m_valueK = 0;
    std::uint32_t m_arrivalTime = 0; // world time when the location was last set
    std::uint32_t m_fleetTime = 0;   // world time when a ship was last added or removed
    std::uint32_t m_valueL = 0;
    LoadHistory m_loadHistory = {};
    std::uint8_t m_namedTown = kNoTown;
    std::uint8_t m_byteM = 0;
    std::uint8_t m_byteN = 0;
    std::uint8_t m_condition = 0; // percent
    std::uint8_t m_townIndex = kNoTown;
    std::uint16_t m_flagWord = 0;
    std::int16_t m_nameValue = kNoName;
    std::uint16_t m_valueO = 0;
    std::uint16_t m_valueP = 0;
    std::uint16_t m_shipValueSum = 0;
    std::shared_ptr<BattleReport> m_battleReport;
    SeaMapCell m_targetCell;
    Core::RefPtr<Hideout> m_targetTown;
    Core::RefPtr<Convoy> m_followTarget;
};

} // namespace Database
