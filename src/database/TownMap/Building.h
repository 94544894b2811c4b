#pragma once
#include "core/RefPtr.h"
#include "database/GameNumbers.h"
#include "database/Geometry/CollisionBox.h"
#include "database/Geometry/Pose.h"
#include "database/Record.h"

#include <array>
#include <cstdint>

namespace Database {

class BuildingConstruction;
class Office;
class Town;

// A building of a town: its plot, its office and construction site, up to three linked buildings
// of the same town, and its place in the town's building chain, which the town map heads and
// which runs in ascending order of the smallest x of the plots.
class Building : public Record<Building> {
public:
    static constexpr const char* kTypeName = "Building";
    static constexpr std::uint32_t kTypeVersion = 1;

    static constexpr std::size_t kLinkCount = 3;
    static constexpr std::uint16_t kNoIndex = 0xFFFF;
    static constexpr std::uint8_t kNoType = BuildingType::kNone;
    // Type layout 0 had three types fewer above this one.
    static constexpr std::uint8_t kLastUnshiftedType = BuildingType::kTownMonument;
    static constexpr std::uint8_t kTypeShift = 3;

    // Change bits.
    static constexpr std::uint32_t kRenterChanged = 0x1;
    static constexpr std::uint32_t kStateChanged = 0x2;
    static constexpr std::uint32_t kByteCChanged = 0x4;
    static constexpr std::uint32_t kOnStreetChanged = 0x8;

    Building();
    ~Building() override;

    // Joins the chain of the town's map when a town is given.
    void initialize(Town* town, Office* office, BuildingConstruction* construction, const Pose& position,
                    std::uint8_t type, std::uint32_t value);
    // A building without town, office or site (it joins no chain).
    void initializeFromPlot(const CollisionBox& box, std::uint8_t type, std::uint32_t value);
    // Leaves office, town chain, construction site and links; returns kNoIndex.
    std::uint16_t detach();
    // Joins the office's buildings and leaves those of its former office (the last taking its place).
    void moveToOffice(Office* newOffice);
    // The low two bits of valueA become those of `bits`.
    void finishConstruction(std::uint32_t bits);
    void setLink(Building* linked, std::size_t slot);
    // Drops every link of this building that refers to `building`.
    void dropLinksTo(const Building* building);
    // After a load: no chain neighbours; the stored link indices name the town's buildings.
    void resolveLinks();
    // The synchronised bytes; each setter marks its bit when the byte changes.
    std::uint8_t state() const { return m_state; }
    std::uint8_t renter() const { return m_renter; } // renters of a house
    std::uint8_t byteC() const { return m_byteC; }
    bool onStreet() const { return m_onStreet != 0; } // the plot touches a street piece
    void setStateBytes(std::uint8_t newState, std::uint8_t newRenter);
    void setState(std::uint8_t value);
    void setRenter(std::uint8_t value);
    void setByteC(std::uint8_t value);
    // Marks its bit even when the byte stays.
    void setOnStreet(bool on);

    // The chain's order: the x of the plot's corner with the smallest x.
    float chainKey() const { return plot.minX(); }
    bool isChained() const { return chainPrev || chainNext; }
    // Links this building into the chain of `head` (or makes it the head of an empty chain), then
    // moves the head back to the first building. Equal keys: the newer building goes behind. A
    // building that is the head or already chained stays where it is.
    void insertIntoChain(Core::RefPtr<Building>& head);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.office, self.town, self.construction);
        v.unsaved(self.chainPrev, self.chainNext, self.links);
        v.field(self.linkIndex, self.ownIndex, self.road, self.sect, self.plot, self.type);
        if (version < 1) {
            v.onLoad(self, [](auto& building) {
                if (building.type > kLastUnshiftedType) {
                    building.type = static_cast<std::uint8_t>(building.type + kTypeShift);
                }
            });
        }
        v.field(self.m_state, self.m_renter, self.m_byteC, self.m_onStreet, self.valueA);
    }

    Core::RefPtr<Office> office;
    Core::RefPtr<Town> town;
    Core::RefPtr<BuildingConstruction> construction;
    Core::RefPtr<Building> chainPrev;
    Core::RefPtr<Building> chainNext;
    std::array<Core::RefPtr<Building>, kLinkCount> links;
    std::array<std::uint16_t, kLinkCount> linkIndex = {kNoIndex, kNoIndex, kNoIndex};
    std::uint16_t ownIndex = 0; // position in the town's buildings, numbered before a save
    std::int16_t road = -1;
    std::int16_t sect = -1;
    CollisionBox plot;
    std::uint8_t type = kNoType;
    std::uint32_t valueA = 0; // the low two bits are set when the construction finishes

    // Non-zero once the construction has finished.
    std::uint8_t completion() const { return static_cast<std::uint8_t>(valueA & 0x3u); }

private:
    friend struct SyncBody<Building>;

    std::uint8_t m_state = 0;
    std::uint8_t m_renter = 0;
    std::uint8_t m_byteC = 0;
    std::uint8_t m_onStreet = 0;
};

} // namespace Database
