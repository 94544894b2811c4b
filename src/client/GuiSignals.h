#pragma once
// Every GUI signal the client sends, one name for each id. A signal is the message
// (id << 16) + 0x1102 with three values a, b and c (GuiSignal); screens connect a handler per id.
// The numbers are the GUI's: never renumber them. Where a comment says nothing of the values,
// a is 0 and b is -1; "b: a convoy" means b carries the convoy's network id. A code the senders
// share for a signal's values is named once below, beside its signal.
#include <cstdint>

namespace Client {

enum class GuiSignalId : std::uint32_t {
    Market = 0,              // the observed town's or the trade town's market
    Cargo = 1,               // b: the convoy or cart train whose cargo changed
    OfficeStorage = 2,       // b: the local player's office whose storage changed
    Rank = 3,                // the local player's rank moved into another class
    OfficeBalance = 4,       // the balance of the local player's office in the observed town
    StoreKeeper = 5,         // the shown office's store keeper; a: 0 changed, 1 hired, 2 dismissed
    TradeParties = 6,        // the market's parties changed: the open screens draw again
    TownAdministration = 7,  // what the observed town's mayor governs: treasury, upgrades, orders
    Church = 8,              // a: what the church shows anew (ChurchSignal)
    Research = 9,            // a: 0 universities, 1 running project, 2 site, 3 its points, 4 other
    Council = 10,            // the observed town's council projects
    OfficeGuards = 11,       // the guards of the local player's office
    Selection = 12,          // the selected convoy, cart train or town, or the second convoy
    TownViewEntered = 13,    // the town view has built the town's scene
    TownViewLeft = 14,       // the town view has taken the town's scene down
    ShipSelection = 15,      // the selected ship or the second ship
    FleetRow = 16,           // b: the convoy whose fleet-list row was filled again in its place
    FleetList = 17,          // a: the list whose rows are to be filled again (FleetListSignal)
    FleetListShown = 18,     // the fleet list opened or closed
    LaidUpShipRemoved = 19,  // a ship left the fleet list's laid-up ships
    Player = 20,             // a: which of the local player's records changed (PlayerSignal)
    OfficeFounded = 21,      // b: the index of the town where the local player opened an office
    Convoy = 22,             // a convoy or cart train of the local player (ConvoySignal)
    TownPresence = 23,       // a: the local player's presence in town b (PresenceSignal)
    Carts = 24,              // the local player's cart list
    PlayerBuildings = 25,    // a building of the local player was created or upgraded
    LaidUpShips = 26,        // a: -1, b: the town or hideout whose laid-up ships changed
    TownShares = 27,         // the trade shares in the observed town
    Towns = 28,              // the world's towns: one was founded, or their sites changed
    Tower = 29,              // the observed tower; a: 0 its hit points, 1 its order
    Citizens = 30,           // the observed town's citizens
    NewDay = 31,             // a new world day began (followed by Mission)
    Journey = 32,            // the selected convoy or cart train left, arrived or broke a blockade
    ConvoyState = 33,        // the selected convoy's state, its ships' hit points or captain (b)
    ConvoyName = 34,         // the selected convoy or cart train was renamed
    ConvoyHealth = 35,       // b: the selected convoy, whose condition changed
    ShipFlag = 36,           // b: the selected convoy, a ship of which changed its flag
    ShipyardConvoy = 37,     // b: the convoy the shipyard works on
    ShipUpgraded = 38,       // the ship the shipyard works on was upgraded
    ShipyardShip = 39,       // the ship the shipyard works on changed
    ShipSold = 40,           // b: the ship sold to the current town's shipyard
    LaidUpShipWear = 41,     // b: a laid-up ship of the local player in the observed town
    TradeRoute = 42,         // a: what changed of the shown trade route (RouteSignal)
    RouteStop = 43,          // b: the stop of the shown trade route whose orders changed
    SavedRoutes = 44,        // the list of saved trade routes changed
    ShipyardOrders = 45,     // the observed town's shipyard laid down, finished or cancelled a ship
    Building = 46,           // b: a building of the observed town, or -1 for an office
    ElderMan = 47,           // b: the new elder man, -1 when the client does not know him
    ElderEvents = 48,        // the events of the elder man, who is the local player
    SeaBattleEntered = 49,   // the sea-battle view built its scene
    SeaBattleLeft = 50,      // the sea-battle view left its scene
    BattleShipSelection = 51,
    BattleShip = 52,         // a: what changed of battle ship b (BattleShipSignal)
    BattleShipHovered = 53,  // a: the ship under the mouse before, b: the one now (-1 none)
    TowerFlag = 54,          // b: the wall or tower piece whose tower flag went up
    BuildStatus = 55,        // a: why the building being placed cannot be built (the HUD's status)
    GatePreview = 56,        // the gate preview follows the selected gate
    GuiShown = 59,           // a: 0 hides the whole HUD or town-view movie, any other value shows it
    GameSpeed = 61,
    SaveList = 62,           // a new list of the user's saves arrived
    Mission = 63,            // a: what became of mission b (MissionSignal)
    Statistics = 64,         // a statistics sample, or an office's production figures
    Chronicle = 65,          // a: the index of the chronicle's new entry
    Advisor = 66,            // an advisor notice of an office or a convoy waits
    Pirates = 67,
    UserMessage = 68,        // a: the kind of the user message released for show
    CameraMoved = 69,        // a view camera moved, or the sea-battle camera follows no object
    Hideouts = 70,           // a hideout was destroyed or changed hands, or a clan took a share
    TownSites = 71,          // the sites where towns may be founded
    Hint = 72,               // a: 0 hint b was added, 1 it has aged
    VideoPanel = 73,         // a: 0 show entry b in a fresh panel, 2 show it next, 1 it has ended
    VideoReplay = 74,        // b: the current video entry was restarted
    View = 75,               // the main state, the current town or the minimap's mode
    ExpeditionPorts = 76,    // the expedition ports found or their map changed
    TownSailors = 77,        // a town's sailor figure
    Options = 78,            // the options or the key bindings changed
    SessionList = 82,        // the network games found (SessionSignal)
    NetworkPlayers = 83,     // b: the slot whose player changed, -1 for the whole list
    PanelB = 79,             // the game proxy's second panel flag changed
    PanelA = 80,             // its first panel flag changed
    Construction = 81,       // a: 0 the construction menu, 1 its HUD; c: 1 shown, 0 hidden
    Chat = 84,               // a chat line arrived
    NetworkOverlay = 85,     // the network game's overlay: the wait for the server ended
    VideoPause = 86,         // a: 1 pauses the full-screen video, 0 lets it play on
    TownDefence = 88,        // the observed town's defence and cart queue
    UserName = 89,           // a: the outcome of a name change
    AvatarChoice = 90,       // the avatar chosen in the avatar window changed
    Account = 91,            // a: the account's new state, or the outcome of a sign-in
    MissionProgress = 92,    // b: the mission whose progress changed
    GameShown = 93,          // a: 1 the first picture of the running game, 0 the game was left
};

// The church's pages.
namespace ChurchSignal {
constexpr std::int32_t kDonations = 0;
constexpr std::int32_t kFeeding = 1;
constexpr std::int32_t kStanding = 2;
constexpr std::int32_t kPrayer = 3;
} // namespace ChurchSignal

namespace FleetListSignal {
constexpr std::int32_t kConvoys = 0;
constexpr std::int32_t kTreks = 1;
} // namespace FleetListSignal

namespace PlayerSignal {
constexpr std::int32_t kMoney = 1; // c: the change
constexpr std::int32_t kStatus = 2;
constexpr std::int32_t kRanking = 3;
constexpr std::int32_t kGuilds = 4;
constexpr std::int32_t kShares = 5;
constexpr std::int32_t kCandidate = 6;
constexpr std::int32_t kCandidacies = 7;
constexpr std::int32_t kRelocated = 8;
constexpr std::int32_t kStatistics = 9; // or the logbook
constexpr std::int32_t kBecameMayor = 10;
constexpr std::int32_t kNoLongerMayor = 11;
constexpr std::int32_t kFamilyDeath = 12;
// b of kStatus: the whole status block.
constexpr std::int32_t kWholeStatus = 0xFFFF;
} // namespace PlayerSignal

// a: 0: the list of the local player's convoys and cart trains (b: the one concerned, or -1);
// a: -1: only the one named by b changed.
namespace ConvoySignal {
constexpr std::int32_t kList = 0;
constexpr std::int32_t kOne = -1;
} // namespace ConvoySignal

// The local player's first convoy arrived in the town, or his last one left it.
namespace PresenceSignal {
constexpr std::int32_t kArrived = 0;
constexpr std::int32_t kLeft = 1;
} // namespace PresenceSignal

namespace RouteSignal {
constexpr std::int32_t kStops = 0;
constexpr std::int32_t kCreated = 1;
constexpr std::int32_t kDeleted = 2;
constexpr std::int32_t kRenamed = 3;
constexpr std::int32_t kOrders = 4;
constexpr std::int32_t kStopAdded = 5;
constexpr std::int32_t kStopRemoved = 6;
constexpr std::int32_t kStopMoved = 8;
constexpr std::int32_t kStopFlags = 9; // b: the stop's value
} // namespace RouteSignal

namespace BattleShipSignal {
constexpr std::int32_t kAmmunition = 1;
constexpr std::int32_t kTactic = 2;
constexpr std::int32_t kSpeed = 3;
constexpr std::int32_t kSails = 4;
constexpr std::int32_t kWear = 5;
constexpr std::int32_t kSailCondition = 6;
constexpr std::int32_t kHitPoints = 7;
constexpr std::int32_t kTarget = 8;
// A broadside fired and reloads, or is still reloading when the ship becomes selected.
constexpr std::int32_t kLeftReloads = 9;
constexpr std::int32_t kRightReloads = 10;
constexpr std::int32_t kState = 11;
} // namespace BattleShipSignal

namespace MissionSignal {
constexpr std::int32_t kChanged = 0; // or done
constexpr std::int32_t kCreated = 1;
constexpr std::int32_t kRemoved = 2;
} // namespace MissionSignal

namespace SessionSignal {
constexpr std::int32_t kEntry = 0; // b: its index
constexpr std::int32_t kInfo = 1;
} // namespace SessionSignal

} // namespace Client
