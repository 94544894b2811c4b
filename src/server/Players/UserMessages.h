#pragma once
// The kinds of user message and the video numbers the server sends to players. The clients turn
// a kind into its text (or sound) and a number into its film; the kinds the clients only raise
// for themselves keep their numbers here so that no sender reuses them.
#include <cstdint>

namespace Server {

// A user message's kind, with what its first parameter (A) and value (V) carry. A town parameter is
// a town index, 255 for every town. The second parameter is 0 unless stated; a mission logic puts
// its mission's number there. Kinds from 51 up are sent like any other but no client shows them.
enum class UserMessage : std::uint8_t {
    ReputationUp = 0,              // a trade raised the reputation in a town; A town
    MissionFollowUp = 1,           // a mission logic's follow-up (a finish, a next step)
    ReputationDown = 2,            // the reputation fell; A town, or 255 for every town
    MissionFollowUpOther = 3,      // the other form of a mission logic's follow-up
    MissionNote = 4,               // a mission logic's own message
    MissionFailed = 5,
    MissionSucceeded = 6,
    MissionDelivery = 7,           // a mission logic's delivery report; A and V mission values
    ClientText08 = 8,              // raised by the client only (named after its text)
    FindGoods = 9,                 // a find at sea gave goods; V the amount taken aboard
    FindMoney = 10,                // a find at sea paid money; V the amount
    MissionProgress = 11,          // a mission logic's progress; A a mission value, V two 16-bit values
    MissionProgressPlain = 12,     // the same while the mission's flag is clear
    PirateSetsOut = 13,            // a named pirate sets out against a town (to every player)
    ClientText14 = 14,             // raised by the client only
    PirateBeatenReward = 15,       // a pirate convoy beaten; V the reward
    HarbourFee = 16,               // a convoy entered a port; A town, V the fee
    ClientText17 = 17,             // 17 to 24 raised by the client only
    ClientText18 = 18,
    ClientText19 = 19,
    ClientText23 = 20,
    ClientAutoTrade = 21,
    ClientText26 = 22,
    ClientText27 = 23,
    ClientText28 = 24,
    MissionReport = 25,            // a mission logic's report; V a mission value
    MissionReportOther = 26,       // the same with another text
    ClientPirateTown = 27,         // 27 to 33 raised by the client only
    ClientPirateShip = 28,
    ClientPirateBlockade = 29,
    ClientEscapeSuccess = 30,
    ClientEscapeFail = 31,
    ClientBattleShip = 32,
    ClientPatrolTown = 33,
    RepairFinished = 34,           // a convoy without trade route is repaired (a sound only)
    HarbourFrozen = 35,            // a convoy cannot enter a frozen harbour; A town
    ExpeditionReturned = 36,       // an expedition convoy is back and sent home; V the convoy's id
    Castaway = 37,                 // a castaway taken aboard (V 0) or delivered (V the reward); A home town
    ConvoyLost = 38,               // a mission counts a lost convoy; A the count so far, V 3
    ClientDefenceConvoy = 39,      // raised by the client only
    ClientBattleShipNoTarget = 40, // raised by the client only
    Passengers = 41,               // a mission delivers passengers; A town, V a mission value
    ClientText24 = 42,             // raised by the client only
    ClientText25 = 43,             // raised by the client only
    MissionReward = 44,            // a mission pays its reward; V the reward
    ClientInvalidHarbour = 45,     // raised by the client only
    MoneyChanged = 46,             // the money changed (a sound: up for V > 0, down otherwise); V signed
    ClientPlayerKicked = 47,       // 47 to 49 raised by the client only
    ClientPlayerJoined = 48,
    ClientPlayerLeft = 49,
    TreasureMapFound = 50,         // a treasure map found; A 0..3 by the finder, V a count
};

// The highest kind a client shows.
inline constexpr std::uint8_t kLastShownUserMessage = 50;

// The video numbers, with the parameter each carries. Those marked "every player" go without a
// trader.
enum class Video : std::int32_t {
    PirateNewShips = 2,     // a pirate clan built new ships (every player); its name number
    PirateFirstSail = 3,    // a pirate clan sends its convoys out first (every player); its name number
    Election = 5,           // the trader was elected mayor; town index in bits 0-7, bit 8 when the
                            // player had never been a mayor before
    Wedding = 6,            // 0
    ChildBorn = 7,          // the child's slot 0..3
    ExpeditionNewPort = 29, // an expedition reached a port never visited; the port's index
    FamilyDeath = 34,       // a member of the family died; flag in bit 24, three bytes below
    HighwayOpened = 38,     // a highway between two towns (every player); first index << 8 | second
    HighwayTown = 39,       // a town founded at a highway's end (every player); its index
};

} // namespace Server
