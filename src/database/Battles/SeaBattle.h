#pragma once
#include "core/RefPtr.h"
#include "database/Geometry/Vector4.h"
#include "database/Record.h"
#include "database/RecordArray.h"
#include "database/SeaMap/SeaMapNode.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Database {

class Convoy;
class Projectile;
class SeaBattleObstacle;
class SeaBattleShip;
class Ship;
class World;

// A sea battle between two convoys: its ships, obstacles and shots in flight, the wind, the
// battle clock and what the battle rules decide. Fought in real time when it was set up
// undecided, otherwise resolved by the battle rules.
class SeaBattle : public Record<SeaBattle> {
public:
    static constexpr const char* kTypeName = "SeaBattle";
    static constexpr std::uint32_t kTypeVersion = 0;

    static constexpr std::uint32_t kChangeOutcome = 0x1;
    static constexpr std::uint32_t kChangeState = 0x2;
    static constexpr std::uint32_t kChangeBooty = 0x04;
    static constexpr std::uint32_t kChangePrizeShips = 0x08;
    static constexpr std::uint32_t kChangeBootyTaken = 0x10;
    static constexpr std::uint32_t kChangeResultSide = 0x20;
    static constexpr std::uint32_t kChangeWind = 0x40;

    // The battle's course (outcome): set up undecided, to be fought in real time, or to be resolved
    // by the rules; the player's decision, the running fight, the result and the wind-up follow.
    static constexpr std::uint32_t kUndecided = 0;      // waiting for the player's decision
    static constexpr std::uint32_t kToWindUp = 2;
    static constexpr std::uint32_t kRealTimeChosen = 3;
    static constexpr std::uint32_t kRealTimeRunning = 4; // the battle steps
    static constexpr std::uint32_t kAutomatic = 5;       // resolved by the rules
    static constexpr std::uint32_t kPlayerWon = 6;
    static constexpr std::uint32_t kPlayerLost = 7;
    static constexpr std::uint32_t kWindUp = 8;
    static constexpr std::uint32_t kNoOutcome = 9; // before set-up

    // The retreat level (state): none after construction; a retreat leaves 0..3, a computer side's
    // surrender 4 or 5.
    static constexpr std::uint32_t kLastRetreatLevel = 3;
    static constexpr std::uint32_t kMerchantsSurrendered = 4;
    static constexpr std::uint32_t kPiratesSurrendered = 5;
    static constexpr std::uint32_t kInitialState = 6;

    // The battle's kinds: a meeting at sea, an attack on a blockaded town, a convoy leaving a
    // blockaded port, and an attack whose second party is taken out of the town it lies in.
    static constexpr std::uint8_t kKindAtSea = 0;
    static constexpr std::uint8_t kKindBlockade = 1;
    static constexpr std::uint8_t kKindPortExit = 2;
    static constexpr std::uint8_t kKindTownAttack = 3;

    // The party the result is taken from.
    static constexpr std::uint8_t kSideA = 1;
    static constexpr std::uint8_t kSideB = 2;

    // The goods taken in the battle, one entry per good.
    struct BootyEntry {
        std::uint32_t good = 0; // 0..19
        std::uint32_t amount = 0;

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.field(self.good, self.amount);
        }

        bool operator==(const BootyEntry&) const = default;
    };

    SeaBattle();
    ~SeaBattle() override;

    // Real time exactly when the outcome is undecided.
    void initialize(World* world, Convoy* firstParty, Convoy* secondParty, std::uint8_t kind, std::uint32_t outcome);
    // Leaves the world's list and the sea map and gives up its parties, ships, obstacles,
    // projectiles, booty and prize ships.
    void dissolve();
    // Blowing towards (-sin angle, 0, -cos angle).
    void setWind(float angle);
    void setBooty(std::span<const BootyEntry> booty);
    void setShipList(std::span<Ship* const> ships);
    void setOutcome(std::uint32_t outcome);
    void setState(std::uint32_t state);
    // 1 or 2: the party the result is taken from.
    void setResultSide(std::uint8_t side);
    void setBootyTaken();

    std::uint32_t outcome() const { return m_outcome; }
    World* world() const { return m_world.get(); }
    Convoy* firstParty() const { return m_firstParty.get(); }
    Convoy* secondParty() const { return m_secondParty.get(); }
    RecordArray<SeaBattleShip>& ships() { return m_ships; }
    const RecordArray<SeaBattleShip>& ships() const { return m_ships; }
    RecordArray<SeaBattleObstacle>& obstacles() { return m_obstacles; }
    const RecordArray<SeaBattleObstacle>& obstacles() const { return m_obstacles; }
    RecordArray<Projectile>& projectiles() { return m_projectiles; }
    const RecordArray<Projectile>& projectiles() const { return m_projectiles; }
    const Vector4& windDirection() const { return m_windDirection; }
    float windAngle() const { return m_windAngle; }
    // Real-time battle steps run so far.
    std::uint32_t battleStep() const { return m_battleStep; }
    void setBattleStep(std::uint32_t step) { m_battleStep = step; }
    // The battle steps at which the battle rules next evaluate each party's orders.
    std::uint32_t firstPartyDue() const { return m_firstPartyDue; }
    std::uint32_t secondPartyDue() const { return m_secondPartyDue; }
    void setPartiesDue(std::uint32_t first, std::uint32_t second)
    {
        m_firstPartyDue = first;
        m_secondPartyDue = second;
    }
    SeaMapNode& mapNode() { return m_mapNode; }
    const SeaMapNode& mapNode() const { return m_mapNode; }
    std::uint32_t state() const { return m_state; }
    const std::vector<BootyEntry>& booty() const { return m_booty; }
    const RecordArray<Ship>& prizeShips() const { return m_prizeShips; }
    std::uint8_t kind() const { return m_kind; }
    std::uint8_t resultSide() const { return m_resultSide; }
    bool bootyTaken() const { return m_bootyTaken != 0; }
    bool realTime() const { return m_realTime != 0; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_outcome, self.m_world, self.m_firstParty, self.m_secondParty, self.m_mapNode);
        v.version(0);
        v.field(self.m_windDirection.x, self.m_windDirection.y, self.m_windDirection.z, self.m_windDirection.w,
                self.m_windAngle);
        v.field(self.m_ships, self.m_obstacles, self.m_projectiles);
        v.field(self.m_battleStep, self.m_firstPartyDue, self.m_secondPartyDue, self.m_state, self.m_booty,
                self.m_prizeShips);
        v.field(self.m_kind, self.m_resultSide, self.m_bootyTaken, self.m_realTime);
    }

private:
    friend struct SyncBody<SeaBattle>;

    std::uint32_t m_outcome = kNoOutcome; // the battle rules' end evaluation sets 6 or 7
    Core::RefPtr<World> m_world;
    Core::RefPtr<Convoy> m_firstParty;
    Core::RefPtr<Convoy> m_secondParty;
    RecordArray<SeaBattleShip> m_ships; // of both parties
    RecordArray<SeaBattleObstacle> m_obstacles;
    RecordArray<Projectile> m_projectiles; // in flight
    Vector4 m_windDirection{-1.0f, 0.0f, 0.0f, 1.0f};
    float m_windAngle = 0.0f; // radians
    std::uint32_t m_battleStep = 0;
    std::uint32_t m_firstPartyDue = 0;
    std::uint32_t m_secondPartyDue = 0;
    SeaMapNode m_mapNode;
    std::uint32_t m_state = kInitialState;
    std::vector<BootyEntry> m_booty;
    RecordArray<Ship> m_prizeShips;
    std::uint8_t m_kind = 0; // 0..3, given at set-up
    std::uint8_t m_resultSide = 0;
    std::uint8_t m_bootyTaken = 0;
    std::uint8_t m_realTime = 0;
};

} // namespace Database
