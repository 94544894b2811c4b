#pragma once
#include "core/RefPtr.h"
#include "database/RecordArray.h"
#include "database/SeaMap/Hideout.h"
#include "database/TownMap/TownMapContents.h"
#include "database/Towns/TownStatus.h"
#include "database/Towns/TownUpgradeList.h"
#include "database/Trade/CartOrders.h"
#include "database/Trade/TradeContainer.h"

#include <array>
#include <cstdint>

namespace Database {

class Building;
class BuildingConstruction;
class Convoy;
class Event;
class Guild;
class MayorBalance;
class Office;
class ShipYard;
class TownBattle;

// A town: a place with a market, offices, buildings and construction sites, its town map, its
// cart-building order, a status block and the small state values the rules keep.
class Town : public Record<Town, Hideout> {
public:
    static constexpr const char* kTypeName = "Town";
    static constexpr std::uint32_t kTypeVersion = 5;

    // The town's bits in the world's marker index.
    static constexpr std::uint16_t kMarkerBlockade = 0x1;
    static constexpr std::uint16_t kMarkerBattle = 0x2;
    static constexpr std::uint16_t kMarkerFlag2 = 0x4;
    static constexpr std::uint16_t kMarkerStatusActive = 0x8;
    static constexpr std::uint16_t kMarkerFlag4 = 0x20;
    static constexpr std::uint16_t kMarkerCount = 0x40;
    static constexpr std::uint16_t kMarkerStatusKind2 = 0x80;
    static constexpr std::uint16_t kMarkerStatusType0 = 0x100;
    static constexpr std::uint16_t kMarkerStatusType6 = 0x200;
    static constexpr std::uint16_t kMarkerFire = 0x400;
    static constexpr std::uint16_t kMarkerTriple = 0x8000;

    // Change bits of the town record; 0x2, the resident trader, is the location's kResidentChanged.
    static constexpr std::uint32_t kStickyFlagsChanged = 0x1;
    static constexpr std::uint32_t kWealthChanged = 0x4;
    static constexpr std::uint32_t kRankValueChanged = 0x8;
    static constexpr std::uint32_t kUpgradesChanged = 0x10;
    static constexpr std::uint32_t kWallChanged = 0x20; // wall work and wall material
    static constexpr std::uint32_t kRealPairChanged = 0x40;
    static constexpr std::uint32_t kStatusChanged = 0x80;
    // Kind and due time of the town's election and upgrade events.
    static constexpr std::uint32_t kTownEventsChanged = 0x100;
    static constexpr std::uint32_t kRealABChanged = 0x200; // realA and realB
    static constexpr std::uint32_t kByteBChanged = 0x400;
    static constexpr std::uint32_t kCountdownsChanged = 0x800;
    static constexpr std::uint32_t kMarkerCountChanged = 0x1000;
    static constexpr std::uint32_t kStateValueChanged = 0x2000;
    static constexpr std::uint32_t kPercentChanged = 0x4000; // actElq and actAlq
    static constexpr std::uint32_t kRealsChanged = 0x8000;
    static constexpr std::uint32_t kFlagsBChanged = 0x10000;
    static constexpr std::uint32_t kCartOrdersChanged = 0x20000;

    // Sticky flags, from the town table's row. A town without a harbour keeps the kind-2 status
    // from counting as active in the markers.
    static constexpr std::uint32_t kRiverTown = 0x1;
    static constexpr std::uint32_t kImportTown = 0x2;
    static constexpr std::uint32_t kNoHarbour = 0x10;
    static constexpr std::uint32_t kLandNeighbours = 0x20;
    static constexpr std::uint32_t kClosedWall = 0x80;

    // Status flag word bits the town operations keep.
    static constexpr std::uint32_t kStatusRats = 0x4;
    static constexpr std::uint32_t kStatusFire = 0x8;
    static constexpr std::uint32_t kStatusKind2 = 0x200;
    // A status of the second kind freezes the harbour: no convoy enters or leaves.
    static constexpr std::uint32_t kFrozenHarbour = kStatusKind2;
    static constexpr std::uint32_t kStatusUniversity = 0x800;
    static constexpr std::uint32_t kStatusRecover = 0x2000;
    static constexpr std::uint32_t kStatusBattle = 0x4000;

    // A battle in this state or later is over.
    static constexpr std::uint32_t kBattleEndedState = 5;

    static constexpr std::uint8_t kCountdownStart = 11;
    static constexpr std::uint8_t kPercentMax = 100;
    static constexpr float kDefaultActElq = 61.0f;
    static constexpr std::uint8_t kDefaultActAlq = 61;
    static constexpr std::uint32_t kDefaultWealth = 4;

    Town();
    ~Town() override;

    bool isTown() const override { return true; }

    void initialize(World* world, TradeContainer* newMarket, std::uint8_t newIndex, std::uint8_t newRegion,
                    std::uint8_t newZone, HideoutData* data);
    // Lets go of everything the town holds: location contents, map, sites, buildings, offices,
    // and the records that hang off it.
    void destroyContents();

    // Kept in order of squared distance of the plots' corner 0 from the map's centre; equal
    // distances keep the order of insertion.
    void addBuilding(Building* building);
    void removeBuilding(const Building* building);
    void addOffice(Office* office);
    // Only when the town has none and the record belongs to this town.
    void attachGuild(Guild* newGuild);
    void attachShipYard(ShipYard* newShipYard);
    void setTownBattle(TownBattle* battle);
    // The battle flag follows whether an attached battle is still running.
    void refreshBattleFlag();
    // The old balance lets go of the town first.
    void setMayorBalance(MayorBalance* balance);
    void setDefenceConvoy(Convoy* convoy, std::uint32_t value);
    // The value counts as 0 without a convoy.
    void setBlockade(Convoy* convoy, std::uint32_t value);
    // Values above 100 are stored as 100; the stored value.
    std::uint8_t setPercentValue(std::uint32_t value);
    void incrementMarkerCount();
    void setMarkerCount(std::uint8_t value);
    void setStateValue(std::uint16_t value);
    std::uint32_t addFlags(std::uint32_t bits);
    // Unlike addFlags, may clear bits.
    void setStickyFlags(std::uint32_t flags);
    // 1 while the second countdown runs, else 2 when the first is zero, else 0.
    std::uint32_t getStateCode() const;
    // 0 or 1 starts that countdown; any other value clears both.
    void setCountdown(std::uint32_t which);
    void setCountdowns(const std::array<std::uint8_t, 2>& countdowns);
    void tickCountdowns();

    struct Candidate {
        std::array<std::uint8_t, 3> nameBytes = {};
        std::uint8_t further = 0;
        bool operator==(const Candidate&) const = default;
    };
    // From the town's election when it has one (candidate & 3), else made up from the index.
    Candidate getElectionCandidate(std::uint32_t candidate) const;

    // Numbers the buildings and stores each link's index, before a save.
    void prepareBuildingIndices();
    // After a load: the buildings' links from their indices, no chain neighbours.
    void resolveBuildingLinks();

    void setStatusFlag2(bool on);
    void setStatusFlag4(bool on);
    // The weather code; with a world the whole status, active while the world's difficulty is
    // not 0, and its marker bits.
    void setStatusType(std::uint8_t type, std::uint32_t value);
    // Needs the town's world; without one nothing changes.
    void setOnFire(bool on);
    // The triple takes the value, the world's step (0 without a world) and actAlq.
    void setStatusValues(std::uint32_t value);
    void setUniversityState(std::uint8_t value);
    void setBuildingStage(std::uint8_t value);
    void setRecover(bool on);
    // The fire protection's counts: the big and small fountains (bytes A and B) and the
    // hospitals (the status's byte C); each changed group marks its status bit and the status.
    void setFireProtection(std::uint8_t bigFountains, std::uint8_t smallFountains, std::uint8_t hospitals);
    // The status block's own operations, marking the town's status bit when they change the
    // block; each answers whether it did.
    bool setStatusFlags(std::uint32_t bits, bool on);
    bool addPressure(std::int8_t delta, std::uint32_t time);
    void setStatusByteA(std::uint8_t value);
    // The season (the status's byte A) and the step it ends at (its value B, which is not sent):
    // marks the status even when only the end moves.
    void setSeason(std::uint8_t season, std::uint32_t end);
    // The triple's byte; its value and step stay.
    void setTripleByte(std::uint8_t byte);
    // As refreshBattleFlag, marking the status when the flag changes.
    void refreshBattleStatus();
    // The other town's weather type and value, sent whole even where they stay.
    void copyStatusType(const Town& other);

    // The synchronised values; each setter marks its change bit when the value changes.
    std::uint32_t stickyFlags() const { return m_stickyFlags; }
    std::uint32_t wealth() const { return m_wealth; } // level 0..6
    std::uint32_t rankValue() const { return m_rankValue; }
    // Work left on the town wall, and the wall material in stock.
    std::uint16_t wallWork() const { return m_wallWork; }
    std::uint16_t wallMaterial() const { return m_wallMaterial; }
    const std::array<float, 2>& realPair() const { return m_realPair; }
    float realA() const { return m_realA; }
    float realB() const { return m_realB; }
    std::uint8_t byteA() const { return m_byteA; }
    std::uint8_t byteB() const { return m_byteB; }
    const std::array<std::uint8_t, 2>& countdowns() const { return m_countdowns; }
    std::uint8_t markerCount() const { return m_markerCount; }
    std::uint16_t stateValue() const { return m_stateValue; }
    // The sailors hired lately are no part of the saved form: after the whole world went to the
    // clients they go with the next synchronisation.
    void markUnsavedForSync()
    {
        if (m_stateValue != 0) {
            markChanged(kStateValueChanged);
        }
    }
    float actElq() const { return m_actElq; }
    std::uint8_t actAlq() const { return m_actAlq; } // percent
    const std::array<float, 5>& reals() const { return m_reals; }
    std::uint32_t flagsB() const { return m_flagsB; }

    void setWealth(std::uint32_t value);
    void setRankValue(std::uint32_t value);
    void setWallWork(std::uint16_t value);
    void setWallMaterial(std::uint16_t value);
    void setRealPair(std::size_t i, float value);
    void setRealA(float value);
    void setRealB(float value);
    void setByteB(std::uint8_t value);
    void setActElq(float value);
    void setReal(std::size_t i, float value);
    // Marks their bit even when the values stay.
    void setReals(const std::array<float, 5>& values);
    void setFlagsB(std::uint32_t value);

    // The upgrade list's and the cart order's operations; the town's bit for the list or the
    // order is marked together with the list's or the order's own bits.
    void addUpgradeValue(std::uint32_t amount);
    // The treasury is the upgrade list's value: the amount is added (wrapping), and the list goes
    // to the clients even when the amount is 0.
    void bookTreasury(std::uint32_t amount);
    std::size_t addUpgrade();
    std::size_t addUpgrade(const TownUpgradeList::Entry& entry);
    // Marks the entry even when it stays.
    void setUpgrade(std::size_t i, const TownUpgradeList::Entry& entry);
    void removeUpgrade(std::size_t i);
    // The list's byte A (the selected project) and byte B (its state) are marked with each call;
    // byte C, the countdown, is not sent.
    void selectUpgrade(std::uint8_t index);
    void setUpgradeState(std::uint8_t state);
    void setUpgradeCountdown(std::uint8_t countdown);
    // An empty list, project 0 selected, everything marked.
    void clearUpgrades();
    // The selected project is carried out: its state, and the treasury it was paid from and the
    // town's event steps go to the clients.
    void closeUpgrade(std::uint8_t state);
    // A town event's next step: the town's event steps go to the clients.
    void setEventDueTime(Event& event, std::uint32_t step);
    void setCartOrder(std::uint8_t countdown, const std::array<std::uint8_t, CartOrders::kSlotCount>& amounts);
    void reduceCartSlot(std::size_t slot, std::uint8_t amount);
    void setCartSlot(std::size_t slot, std::uint8_t value);
    void setCarts(std::uint16_t carts);
    void setCartCountdown(std::uint8_t countdown);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.repair(self, [](auto& town) { town.prepareBuildingIndices(); });
        v.base(self);
        v.field(self.offices, self.buildings, self.constructions, self.m_market, self.shipYard, self.townBattle,
                self.guild, self.defenceConvoy, self.mayorBalance, self.mapNode, self.map, self.upgrades);
        if (version >= 5) {
            v.field(self.cartOrders);
        } else {
            v.onLoad(self, [](auto& town) {
                town.cartOrders = CartOrders{};
                town.cartOrders.changeWord = 0xFFFF;
            });
        }
        v.field(self.status, self.m_stickyFlags, self.playerConvoys, self.visits, self.defenceValue, self.zone,
                self.m_markerCount, self.m_rankValue, self.m_byteA, self.m_byteB, self.m_actElq, self.m_actAlq,
                self.m_countdowns, self.m_wealth, self.m_realA);
        v.since(version, 4, self.m_realB, 0.0f);
        v.field(self.m_realPair, self.m_wallWork, self.m_wallMaterial);
        v.since(version, 1, self.m_reals, std::array<float, 5>{});
        v.since(version, 3, self.m_flagsB, 0u);
        v.onLoad(self, [](auto& town) { town.resolveBuildingLinks(); });
        if (version < 2) {
            v.onLoad(self, [](auto& town) { town.refreshBattleFlag(); });
        }
    }

    RecordArray<Office> offices;
    RecordArray<Building> buildings;
    RecordArray<BuildingConstruction> constructions;
    Core::RefPtr<ShipYard> shipYard;
    Core::RefPtr<TownBattle> townBattle;
    Core::RefPtr<Guild> guild;
    Core::RefPtr<Convoy> defenceConvoy;
    Core::RefPtr<MayorBalance> mayorBalance;
    TownMapContents map;
    TownUpgradeList upgrades;
    CartOrders cartOrders;
    TownStatus status;
    std::uint32_t defenceValue = 0; // given with the defence convoy
    std::uint16_t playerConvoys = 0; // the local player's convoys in town; bit 15 apart
    std::uint16_t visits = 0;
    std::uint8_t zone = 0; // row of the rule tables' zone table

    // Null until the town's creation gives it one.
    TradeContainer* market() const { return m_market.get(); }
    void setMarket(TradeContainer* market) { m_market = market; }

private:
    friend struct SyncBody<Town>;

    void setMarker(std::uint16_t mask, bool on);

    Core::RefPtr<TradeContainer> m_market;
    std::uint32_t m_stickyFlags = 0; // bits are only ever added
    float m_actElq = kDefaultActElq;
    std::array<std::uint8_t, 2> m_countdowns = {};
    std::uint8_t m_actAlq = kDefaultActAlq;
    std::uint8_t m_markerCount = 0;
    std::uint8_t m_byteA = 0;
    std::uint8_t m_byteB = 0;
    std::uint32_t m_wealth = kDefaultWealth;
    std::uint32_t m_rankValue = 0;
    float m_realA = 0.0f;
    float m_realB = 0.0f;
    std::array<float, 2> m_realPair = {};
    std::uint16_t m_wallWork = 0;
    std::uint16_t m_wallMaterial = 0;
    std::uint16_t m_stateValue = 0; // not part of the body
    std::array<float, 5> m_reals = {};
    std::uint32_t m_flagsB = 0;
};

} // namespace Database
