#pragma once
// The client's list of the world's towns in a fixed order: every screen names a town by its
// index here. Answers the screens' questions about towns (list rows, the market hall's town
// details, the goods page, event icons), enters a town from the map and goes back to the sea
// map, and keeps a small store of per-building screen data. It also builds the sea map's markers
// of towns, pirate hideouts and town sites, steps through the player's convoys and cart trains,
// counts them and tells his progress toward the next rank. An index outside the list gives each
// query's neutral answer. Main thread only.

#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/GameNumbers.h"
#include "database/Towns/Town.h"
#include "shared/DbAccess/TownRules.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Database {
class Convoy;
class Trader;
class Trek;
} // namespace Database

namespace Client {

class ClientData;

// One row of a town list.
struct UiTownListEntry {
    static constexpr std::int32_t kUnknownPosition = 0xFFFFFFF; // the town has no row in the town table

    std::int32_t mapX = 0;
    std::int32_t mapY = 0;
    std::int32_t seaPointFlag = 0; // bit 15 of the town's sea-map point
    std::int32_t seaPoint = 0;     // its low 15 bits
    std::int32_t ownShips = 0;     // the player's ships laid up in the town
    std::int32_t ownTreks = 0;     // the player's cart trains lying in the town
    std::int32_t carts = 0;        // the player's cart count for the town
    std::int32_t listIndex = 0;
    std::string nameKey;
    std::int32_t style = 0;
    std::int32_t reachMark = 0; // 0, kClosedToConvoy, kClosedToThisConvoy, kNoLandRoute, kNoLandRouteWall
};

// The market hall's town information.
struct UiTownDetails {
    static constexpr std::int32_t kNoWealthClass = 7;
    static constexpr std::uint8_t kRising = 1;
    static constexpr std::uint8_t kFalling = 255;

    std::uint32_t townKind = 0;
    Core::WideString name;
    std::int32_t wealthClass = kNoWealthClass;
    std::uint8_t wealthLevel = 0;
    std::int32_t citizens = 0;
    std::int32_t businesses = 0;
    std::int32_t houses = 0;
    std::uint8_t occupancy = 0; // percent of the housing taken
    std::array<std::int32_t, 3> classCitizens = {};
    std::int32_t sailors = 0;
    std::int32_t growth = 0; // its sign: rising or falling
    std::uint8_t crowded = 0;
    std::vector<std::int32_t> productionGoods; // at most 5
    std::int32_t depots = 0;
    std::int32_t ownBusinesses = 0;
    std::int32_t ownHouses = 0;
    std::uint8_t officeBuilding = 0;
    std::int32_t reputation = 0; // percent
    std::uint8_t trend = 0;      // kRising, kFalling or 0
};

// The goods page of the market screen.
struct UiTownGoods {
    std::int32_t town = -1; // the number of the town shown, -1 for none
    std::array<std::uint32_t, Database::kGoodCount> amounts = {};
    std::array<std::uint32_t, Database::kGoodCount> levels = {}; // 0..4
    std::array<std::uint8_t, Database::kGoodCount> produced = {};
    // One entry per good in good order, in barrels: what the town consumes (now) and what its
    // workshops make (now, and with every workplace taken: the capacity). Empty when the town
    // or the rules are not known.
    std::vector<Shared::DbAccess::TownGoodsFigure> consumption;
    std::vector<Shared::DbAccess::TownGoodsFigure> production;
};

// Four values the town view publishes for a building, read by the HUD.
struct UiBuildingMark {
    std::uint32_t key = 0; // the building's record id
    std::array<std::uint32_t, 4> values = {};
};

// Screen data of one of the town's two ground points: the count shown there and where it shows.
struct UiPointMarker {
    bool visible = false; // the projection shows the point; count and position are set only then
    std::int32_t count = 0;
    std::array<float, 4> position = {};
};

// One town on the sea map.
struct UiTownMarker {
    std::int32_t listIndex = -1; // stays -1 when the town has no marker data
    std::int32_t sizeClass = 0;  // 0..4
    std::string nameKey;
    std::int32_t wantedGood = Database::kNoGood;
    std::int32_t ownShips = 0;
    std::int32_t ownTreks = 0;
    std::array<float, 4> position = {}; // transformed by the current view
    std::vector<std::int32_t> icons;    // 0..11
    std::uint8_t office = 0;
};

// A pirate hideout or a town site on the sea map.
struct UiMapMarker {
    static constexpr std::int32_t kHideout = 5;
    static constexpr std::int32_t kKnownHideout = 6; // its pirate's kind byte is 1
    static constexpr std::int32_t kSite = 7;

    std::int32_t id = -1; // a hideout's record id; the complement of a site's index
    std::int32_t kind = kHideout;
    Core::WideString name;
    std::array<float, 4> position = {}; // transformed by the current view
    std::int16_t mapX = -1;
    std::int16_t mapY = -1;
};

class UiProxyTownList {
public:
    // Reach marks of a town list row.
    static constexpr std::int32_t kReachConvoyClosed = 256;  // closed to such convoys
    static constexpr std::int32_t kReachHarbourClosed = 512; // closed to convoys
    static constexpr std::int32_t kReachNoLandRoute = 1024;
    static constexpr std::int32_t kReachNoLandRouteNeighbour = 2048;
    // The user message shown when the player has nothing in the town he clicked.
    static constexpr std::uint32_t kNothingInTownMessage = 14;
    // Building types the proxy counts.
    static constexpr std::uint8_t kLastBusinessType = 18;
    static constexpr std::uint8_t kFirstPointType = 31;
    static constexpr std::uint8_t kSecondPointType = 32;
    static constexpr std::uint8_t kOfficeType = 47;
    static constexpr std::uint8_t kDepotType = 48;
    static constexpr std::uint8_t kHousingType = 49;
    // Town access flags the proxy reads.
    static constexpr std::uint32_t kAccessConvoyClosed = 0x1;
    static constexpr std::uint32_t kAccessHarbourClosed = 0x10;
    static constexpr std::uint32_t kAccessLandNeighbours = 0x20;
    static constexpr std::uint32_t kAccessWayTown = 0x40;
    // The height of the town's ground at the two ground points.
    static constexpr float kGroundHeight = 0.0f;
    // A pirate on the player's map: its value at the pirate's record reaches this.
    static constexpr float kKnownPirate = 1.0f;
    // The site mission's dialog, and the largest site index that has one.
    static constexpr std::int32_t kSiteMissionDialog = 44;
    static constexpr std::int32_t kLastMissionSite = 253;
    // The steps of cycleFleet.
    static constexpr std::int32_t kNextMoving = 0;
    static constexpr std::int32_t kNextInTown = 1;
    static constexpr std::int32_t kNextAny = 2;
    static constexpr std::int32_t kPreviousAny = 3;
    // The highest rank: its progress is complete.
    static constexpr std::uint8_t kTopRank = 9;

    struct Point {
        float x = 0.0f;
        float z = 0.0f;
    };

    UiProxyTownList() = default;
    ~UiProxyTownList() = default;
    UiProxyTownList(const UiProxyTownList&) = delete;
    UiProxyTownList& operator=(const UiProxyTownList&) = delete;

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }
    // The client's shutdown: no client and no towns.
    void reset();
    // A main state entered or left: no towns and both points cleared.
    void resetGame();

    // Appends every town of the client's world not yet listed (only with the player and his
    // player data).
    void fillFromWorld();
    // Appends the town unless it is listed already.
    void addTown(Database::Town* town);
    const std::vector<Core::RefPtr<Database::Town>>& towns() const { return m_towns; }
    // The town at the index, none outside the list.
    Database::Town* town(std::int32_t index) const;

    // The index of the town the player is in, -1 for none.
    std::int32_t currentTownIndex() const;
    // The town's index, -1 when not listed.
    std::int32_t indexOf(const Database::Town* town) const;
    // "ID_GUI_TOWN_%02d" with the town's index byte; empty outside the list.
    void townNameKey(std::int32_t index, std::string& key) const;
    // Fills the row of the listed town; nothing outside the list.
    void fillTownInfo(UiTownListEntry& entry, std::int32_t index) const;
    // One row per listed town, in list order.
    void buildTownEntries(std::vector<UiTownListEntry>& entries) const;
    // The same with the reach marks for the selected convoy or cart train.
    void buildTownEntriesWithMarks(std::vector<UiTownListEntry>& entries) const;
    // The details of the town the player is in, else the observed trade town; false when
    // neither exists.
    bool fillTownDetails(UiTownDetails& details) const;
    // The goods page of the town the player is in, else the trade town.
    void fillTownGoods(UiTownGoods& goods) const;
    // The event icons of the town the player is in, else the trade town.
    void townEventIcons(std::vector<std::int32_t>& icons) const;

    // Enters the listed town from the map: only where the player has an office, a convoy or a
    // cart train; elsewhere user message 14 says why not.
    void enterTown(std::int32_t index);
    // The building marks go, the sea map is queued and both points are cleared.
    void leaveToSeaMap();
    // Asks the server to build an office in the town the player is in.
    void requestOffice();
    // The player's reputation in the town he is in (else the trade town), in percent.
    std::int32_t reputationPercent() const;
    bool isReputationNegative() const;

    // The first good (0..19) flagged 2 in the goods table that the current town produces; 0 for
    // none or without a town.
    std::int32_t firstFlaggedProducedGood() const;
    // Whether the good is among the five production marks of the town's row in the world's town
    // marker index: the current town's, or the listed town's (false outside the list).
    bool currentTownProducesMark(std::int32_t good) const;
    bool townProducesGood(std::int32_t index, std::int32_t good) const;

    // Stores the values under the building's record id, replacing an existing mark.
    void setBuildingMark(const std::array<std::uint32_t, 4>& values, const Database::Building& building);
    // False and zeros when there is no mark under the key.
    bool findBuildingMark(std::uint32_t key, std::array<std::uint32_t, 4>& values) const;
    const std::vector<UiBuildingMark>& buildingMarks() const { return m_buildingMarks; }

    // The resident of the town the player is in: his rank's title and his names, else the
    // profession and the names of the town's residence; empty without a town.
    void residentTitle(Core::WideString& text) const;
    void residentFirstName(Core::WideString& text) const;
    void residentLastName(Core::WideString& text) const;

    // The two ground points of the current town (from its buildings of types 31 and 32).
    const Point& firstPoint() const { return m_firstPoint; }
    const Point& secondPoint() const { return m_secondPoint; }
    // False while the point is unset (x not above 0). Otherwise the point on the ground through
    // the current view; where it shows, the first point's count is the player's cart trains in
    // the current town, the second's his carts there.
    bool firstPointMarker(UiPointMarker& marker) const;
    bool secondPointMarker(UiPointMarker& marker) const;

    // One marker per listed town, in list order.
    void buildTownMarkers(std::vector<UiTownMarker>& markers) const;
    // False (nothing filled) without a player, outside the list or for a town without a row in
    // the town table.
    bool fillTownMarker(UiTownMarker& marker, std::int32_t index) const;
    // One marker per pirate hideout known to the player.
    void buildHideoutMarkers(std::vector<UiMapMarker>& markers) const;
    bool fillHideoutMarkerById(UiMapMarker& marker, std::uint32_t id) const;
    // One marker per town site under research.
    void buildSiteMarkers(std::vector<UiMapMarker>& markers) const;
    // Only a site id whose complement is at most 253 and whose site is under research.
    bool fillSiteMarkerById(UiMapMarker& marker, std::int32_t id) const;
    // Opens the mission dialog of a site under research.
    void openSiteMission(std::int32_t id);

    // The player's next convoy (cart train) lying in the listed town after the selected one;
    // with wrap the first again after the last. Where the town holds none of his, the selected
    // one when it lies elsewhere.
    Database::Convoy* nextOwnConvoyInTown(std::int32_t index, bool wrap) const;
    Database::Trek* nextOwnTrekInTown(std::int32_t index, bool wrap) const;
    // Selects the player's next (kNextMoving, kNextInTown, kNextAny) or previous (kPreviousAny)
    // convoy or cart train; with none at all both selections are cleared.
    void cycleFleet(std::int32_t step);
    // The player's convoys at sea and cart trains on the road.
    std::int32_t countMoving() const;
    // The player's convoys and cart trains lying in towns.
    std::int32_t countInPort() const;
    // The current town's defence convoy's record id when it is the player's, else -1.
    std::int32_t defenceConvoyId() const;
    // What the player still needs for the next rank (money and three counts) and his progress
    // toward it; at the highest rank 1 and what he has.
    float rankProgress(std::uint64_t& money, std::uint32_t& first, std::uint32_t& second,
                       std::uint32_t& third) const;
    // Privilege bit 3 of the player in the guild of his home town.
    bool hasGuildPrivilege3() const;
    // The town view shows the sea map's overview in the town state (read by the game proxy).
    bool seaMapShown() const { return m_seaMapShown; }
    void setSeaMapShown(bool shown) { m_seaMapShown = shown; }

private:
    bool produces(const Database::Town* town, std::int32_t good) const;
    // The town the player is in, else the observed trade town.
    Database::Town* infoTown() const;
    // Queues the main state behind the transition a front-end state needs.
    void queueMainState(std::uint32_t state);
    bool pointMarker(const Point& point, std::int32_t count, UiPointMarker& marker) const;
    bool fillHideoutMarker(UiMapMarker& marker, const Database::Hideout& hideout,
                           const Database::Trader& pirate) const;
    bool fillSiteMarker(UiMapMarker& marker, std::uint32_t site) const;
    // The site of the id when it is under research.
    bool researchedSite(std::int32_t id, std::uint32_t& site) const;

    ClientData* m_client = nullptr;
    std::vector<Core::RefPtr<Database::Town>> m_towns;
    std::vector<UiBuildingMark> m_buildingMarks;
    Point m_firstPoint;
    Point m_secondPoint;
    bool m_seaMapShown = false;
};

} // namespace Client
